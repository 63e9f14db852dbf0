#!/bin/bash
# Installs what is missing, builds everything and runs every test: the
# layout of the sources, the suite, the suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the core tests under ThreadSanitizer, a
# short run of each fuzz target, the Windows build of the core and the
# command line with its tests under Wine, and the packages: the Debian
# package, and the Windows zip and installer, with their test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Names each step with the seconds since the start, so that the log shows
# where the time goes.
phase() { echo "== $1 (at ${SECONDS} s)"; }

bash tools/install-deps.sh --tests
export QT_QPA_PLATFORM=offscreen

phase "source layout (clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# The trees compile their sources four at a time (a unity build): the
# headers of the tests and of the core are read once per four files.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=4)

phase "build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${unity[@]}" > /dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j 2

phase "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DANEMCONV_SANITIZE=ON \
  -DANEMCONV_BENCH=OFF "${unity[@]}" > /dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j 2

phase "Windows build"
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DANEMCONV_GUI=OFF -DANEMCONV_BENCH=OFF "${unity[@]}" > /dev/null
cmake --build build-win

# The tests under Wine mostly wait on their windows: they run beside the
# next steps, and their output follows once they end. They run one at a
# time: tests that ran together would share one Wine server, and the
# window test's display would be that of whichever started it. The
# packages follow them in the same lane: their test installs the Windows
# installer into the same Wine prefix, and runs the window of the zip.
phase "Windows tests under Wine, then the packages, beside the next steps"
(
  status=0
  # Wine reads file names and arguments in the encoding of the locale.
  LC_ALL=C.UTF-8 WINEPREFIX=$PWD/build-win/wine WINEDEBUG=-all \
    ctest --test-dir build-win --output-on-failure > build-win/wine-tests.log 2>&1 || status=1
  {
    rm -rf build/package build-win/package
    cpack --config build/CPackConfig.cmake -B build/package > /dev/null
    cpack --config build-win/CPackConfig.cmake -B build-win/package > /dev/null
    WINEPREFIX=$PWD/build-win/wine bash tests/package_test.sh build/package/anemconv_*_amd64.deb \
      build-win/package/anemconv-*-win64.zip build-win/package/anemconv-*-win64.exe \
      build-win/tests/win32/window_tests.exe
  } > build-win/package-tests.log 2>&1 || status=1
  exit "$status"
) &
wine_tests=$!
trap 'kill "$wine_tests" 2> /dev/null || true' EXIT

# The text store's background writer, with the files beneath it working
# and failing.
# Optimised a little, with line tables for the reports: about half the
# compile time of -O2 -g.
phase "core tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANEMCONV_TSAN=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DANEMCONV_GUI=OFF -DANEMCONV_BENCH=OFF "${unity[@]}" > /dev/null
cmake --build build-tsan --target core_tests zelnar_tests fault_tests
for tests in build-tsan/tests/core_tests build-tsan/tests/zelnar/zelnar_tests \
  build-tsan/tests/fault_tests; do
  TSAN_OPTIONS=halt_on_error=1 "$tests" --gtest_brief=1
done

phase "fuzz targets, briefly"
bash tools/fuzz.sh 15

phase "Windows tests under Wine, and the packages: their output"
wine_status=0
wait "$wine_tests" || wine_status=$?
cat build-win/wine-tests.log build-win/package-tests.log
[ "$wine_status" -eq 0 ]
phase "done"
