# The whole tree (firmware, host programs, tests) for 32-bit ARM Linux with
# the hard-float ABI, run on this workstation under qemu-user: a second ABI
# on which every golden must still hold (int and pointers of 32 bits, a
# 64-bit product that is a library call or a multiply pair).  tools/armhf-tests
# configures, builds and runs it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Build steps and ctest run the ARM programs through the emulator, with the
# target's own C library.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# GCC 12.2 warns of an overlapping copy inside std::string's operator+ when
# it inlines it for this target (GCC bug 105651, a false positive fixed in
# 12.3); with warnings as errors it would stop host code that is correct.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
# The notes that a pair of libstdc++ iterators is passed differently since
# GCC 7.1 concern mixing objects of two compilers, which this build never does.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
# Libraries found through pkg-config must be the target's too: without this
# the workstation's .pc files would hand x86-64 libraries to the ARM link.
# The target has none of the LV2 plugin's libraries installed, so the
# plugin and its tests are left out of this build.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} /)
