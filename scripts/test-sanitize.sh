#!/usr/bin/env bash
# Builds Kelvo a second time in ./build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there: a use after free, an overflow or undefined behaviour fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f build-asan/build.ninja ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  # -O1 and line tables only: the build takes about as long as the normal one, the reports
  # still name the line.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
fi
cmake --build build-asan
cd build-asan
# Leak checking is off: LeakSanitizer itself crashes at the exit of a process in which the
# embedded Firebird engine's threads still run, and Qt and fontconfig keep allocations until exit.
# Everything else stops the test at its first report.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The schema steps' resumption suite re-runs SQL statements for minutes and is run by the two
# other stages; here it would find nothing the upgrade suite does not.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j"$(nproc)" -E '^tst_schemaresume$'
