#!/usr/bin/env bash
# Builds and runs every test headless. In CI the tests also run over sdl12-compat instead of
# the classic SDL 1.2, in a build with the address and undefined-behaviour sanitizers,
# every fuzz target runs briefly, the tests are built for the handheld as its package's
# static program is and run under qemu-arm with the package's own checks, the package is
# booted on an ARM Linux kernel under qemu-system-arm, the turning path's tests run on its
# portable copy, the benchmarks are built and tools/frame_cost.sh counts a few frames.
set -euo pipefail
cd "$(dirname "$0")/.."
groups=(run)
[[ "${CI:-}" == "true" ]] && groups+=(extra cross compat boot)
tools/setup.sh "${groups[@]}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# CI: each run is a fresh clone, but the machine keeps what it compiled, beside its other
# caches; the hash leaves out the clone's folder, so another clone of the same code hits.
if [[ "${CI:-}" == "true" ]] && command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/tapwise/ccache} CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true \
    CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
# every build CI makes treats a warning as an error
[[ "${CI:-}" == "true" ]] && export TAPWISE_WERROR=ON

tools/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)")
# CI: the code as the formatter writes it, and nothing for cppcheck and clang-tidy to report
[[ "${CI:-}" == "true" ]] && tools/lint.sh build

if [[ "${CI:-}" == "true" ]]; then
  # the same build's tests once more over sdl12-compat, the SDL 1.2 that current
  # distributions ship in place of the classic library
  tools/compat_test.sh build
  tools/build.sh build-asan -DTAPWISE_SANITIZE=address,undefined
  (cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
     UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")
  tools/fuzz.sh 10
  tools/handheld.sh test
  tools/handheld.sh boot --built  # the package that `test` made
fi

# CI: the turning path's portable copy, the one the handheld runs, on this machine too (only
# its test program, built without the vector copy).
if [[ "${CI:-}" == "true" ]]; then
  cmake -S . -B build-novector -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPWISE_VECTOR=OFF >/dev/null
  cmake --build build-novector --target rotozoom_tests -j "$(nproc)" -- --no-print-directory >/dev/null
  (cd build-novector && ctest -R '^rotozoom_tests$' --output-on-failure)
fi

# CI: every target builds, the benchmarks too (the fuzz targets build in tools/fuzz.sh), and
# the frame cost is counted for a few frames on x86-64 and on the handheld's static build
# (its libraries are those tools/handheld.sh built above), so the measuring tools do not rot
# unseen.
if [[ "${CI:-}" == "true" ]]; then
  tools/build.sh build -DTAPWISE_BENCH=ON
  tools/frame_cost.sh x86 5
  tools/frame_cost.sh static 5
fi

# CI: a short soak of the whole program under the sanitizers, in the plain build and under
# valgrind (tools/soak.sh without arguments is the long one).
if [[ "${CI:-}" == "true" ]]; then
  tools/soak.sh 3000 300
fi

# CI: the Debian package as Debian's tools build it, checked by lintian, installed into this
# machine, run from another folder through its launcher entry and removed again; and a
# packager's build without GoogleTest, libevdev and libpng.
if [[ "${CI:-}" == "true" ]]; then
  tools/package.sh
  tools/deb_check.sh
  tools/minimal_build.sh
fi
