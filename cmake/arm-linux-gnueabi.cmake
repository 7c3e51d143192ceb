# The handheld's toolchain: Debian's arm-linux-gnueabi cross compiler (armel, soft-float
# ABI), linking against the armel libraries that tools/setup.sh arm unpacks, with programs
# built here (the tests) run under qemu-arm on a CPU without a floating-point unit.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DTAPWISE_PLATFORM=handheld
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

if(NOT TAPWISE_ARMEL_ROOT)
  set(TAPWISE_ARMEL_ROOT "$ENV{TAPWISE_ARMEL_ROOT}")
endif()
if(NOT TAPWISE_ARMEL_ROOT)
  set(TAPWISE_ARMEL_ROOT /opt/tapwise-armel)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAPWISE_ARMEL_ROOT)
if(NOT EXISTS ${TAPWISE_ARMEL_ROOT}/.packages)
  message(FATAL_ERROR "No armel libraries in ${TAPWISE_ARMEL_ROOT}: run tools/setup.sh arm")
endif()
set(armel_libs ${TAPWISE_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi)

# The armel libraries are searched in their folder only, programs on the host.
set(CMAKE_FIND_ROOT_PATH ${TAPWISE_ARMEL_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TAPWISE_ARMEL_ROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${armel_libs}/pkgconfig:${TAPWISE_ARMEL_ROOT}/usr/share/pkgconfig)

# The compiler keeps its own C library; the unpacked folder adds SDL's and GoogleTest's
# headers, and the libraries that libSDL itself loads for the linker's checks.
set(CMAKE_C_FLAGS_INIT "-mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-mfloat-abi=soft")
foreach(lang C CXX)
  set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES
    ${TAPWISE_ARMEL_ROOT}/usr/include/arm-linux-gnueabi ${TAPWISE_ARMEL_ROOT}/usr/include)
endforeach()
# The C++ runtime goes into the program: the device need not have GCC 12's libstdc++.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc \
-Wl,-rpath-link,${TAPWISE_ARMEL_ROOT}/lib/arm-linux-gnueabi \
-Wl,-rpath-link,${armel_libs} -Wl,-rpath-link,${armel_libs}/pulseaudio")

# arm926: an ARMv5TE core without VFP, as on the handheld.
find_program(TAPWISE_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAPWISE_QEMU_ARM} -cpu arm926 -L ${TAPWISE_ARMEL_ROOT})
