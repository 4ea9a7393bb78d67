# Shared part of the Debian cross toolchain files: the cross compilers of
# GRIDORA_CROSS_TRIPLET, the target's libraries from Debian's multiarch
# packages (/usr/lib/<triplet>, headers in /usr/include), and qemu's user-mode
# emulator for running what was built (tests, the asset generator).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${GRIDORA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GRIDORA_CROSS_TRIPLET}-g++)
# No sysroot: multiarch keeps each processor's libraries apart in the one tree,
# and this makes find_library and find_package look in /usr/lib/<triplet> only.
set(CMAKE_LIBRARY_ARCHITECTURE ${GRIDORA_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${GRIDORA_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for the target")

# Debian's libpq-dev cannot be installed for two processors at once;
# scripts/setup unpacks the target's copy here (headers, libpq.pc).
set(GRIDORA_CROSS_EXTRA /opt/gridora-cross/${GRIDORA_CROSS_TRIPLET}/usr)
if(EXISTS ${GRIDORA_CROSS_EXTRA})
  set(ENV{PKG_CONFIG_PATH} ${GRIDORA_CROSS_EXTRA}/lib/${GRIDORA_CROSS_TRIPLET}/pkgconfig)
endif()

# The JNI header is the same text for every Linux processor (jni_md.h sizes
# its types from the compiler); take the build machine's JDK. No JVM of the
# target exists here, so nothing that needs one is built.
foreach(jdk /usr/lib/jvm/default-java /usr/lib/jvm/java-17-openjdk-amd64)
  if(EXISTS ${jdk}/include/jni.h)
    set(JAVA_INCLUDE_PATH ${jdk}/include CACHE PATH "jni.h")
    set(JAVA_INCLUDE_PATH2 ${jdk}/include/linux CACHE PATH "jni_md.h")
    break()
  endif()
endforeach()

find_program(GRIDORA_QEMU NAMES qemu-${GRIDORA_QEMU_ARCH} qemu-${GRIDORA_QEMU_ARCH}-static)
if(GRIDORA_QEMU)
  # The target's dynamic loader and libraries are installed natively (multiarch).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GRIDORA_QEMU})
endif()
