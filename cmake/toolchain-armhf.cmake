# 32-bit ARM, hard float (Android's armeabi-v7a is the same ARMv7 with VFP)
# with Debian's g++-arm-linux-gnueabihf: scripts/build armhf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GRIDORA_CROSS_TRIPLET arm-linux-gnueabihf)
set(GRIDORA_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
