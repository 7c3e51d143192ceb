# The handheld's static build: one ARM program (ARMv5TE, soft-float EABI) with musl, the C++
# runtime and every library linked in, no program interpreter and nothing loaded at run
# time, so that it runs on the device's own system whatever that has. Its libraries come
# from the third-party tree that tools/handheld-libs.sh builds and prints; programs built
# here (the tests) run under qemu-arm on an ARMv5TE core without a floating-point unit.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-musleabi.cmake \
#          -DTAPWISE_HANDHELD_TREE=$(tools/handheld-libs.sh) -DTAPWISE_PLATFORM=handheld
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

if(NOT TAPWISE_HANDHELD_TREE)
  set(TAPWISE_HANDHELD_TREE "$ENV{TAPWISE_HANDHELD_TREE}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAPWISE_HANDHELD_TREE)
if(NOT EXISTS "${TAPWISE_HANDHELD_TREE}/.complete")
  message(FATAL_ERROR "No third-party tree in '${TAPWISE_HANDHELD_TREE}': pass "
    "-DTAPWISE_HANDHELD_TREE=$(tools/handheld-libs.sh)")
endif()
set(tree ${TAPWISE_HANDHELD_TREE})

# The tree's wrappers: the cross compiler over musl's headers and start files, every link
# static (see tools/handheld-libs.sh).
set(CMAKE_C_COMPILER ${tree}/bin/arm-linux-musleabi-gcc)
set(CMAKE_CXX_COMPILER ${tree}/bin/arm-linux-musleabi-g++)
set(CMAKE_AR arm-linux-gnueabi-ar CACHE FILEPATH "")
set(CMAKE_RANLIB arm-linux-gnueabi-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP arm-linux-gnueabi-strip CACHE FILEPATH "")
set(CMAKE_OBJCOPY arm-linux-gnueabi-objcopy CACHE FILEPATH "")
set(TAPWISE_STATIC_LINK ON)
# Nothing is loaded at run time, so a library asked for as shared is built static.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# Libraries, headers and pkg-config files from the tree alone; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${tree})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${tree}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# a static link names every library a library needs
set(PKG_CONFIG_ARGN --static)

# The libraries were compiled with a section per function and datum: the link keeps what
# is called.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--gc-sections")

# arm926: an ARMv5TE core without VFP, as on the handheld. The static programs need no
# library folder.
find_program(TAPWISE_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAPWISE_QEMU_ARM} -cpu arm926)
