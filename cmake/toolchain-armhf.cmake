# 32-bit ARMv7 with Debian's g++-arm-linux-gnueabihf: scripts/build armhf.
# Android's armeabi-v7a is ARMv7 too (with the soft-float calling convention):
# the same 32-bit long and pointers, the same unsigned char.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GRIDORA_CROSS_TRIPLET arm-linux-gnueabihf)
set(GRIDORA_QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
