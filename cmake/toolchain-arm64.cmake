# 64-bit ARM (Android's arm64-v8a) with Debian's g++-aarch64-linux-gnu: scripts/build arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GRIDORA_CROSS_TRIPLET aarch64-linux-gnu)
set(GRIDORA_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
