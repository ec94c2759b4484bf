#!/usr/bin/env bash
# Builds Quillmark and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, the unit tests once more built by clang with the portable loops, then
# a bounded run of every fuzz target.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
jobs=$(nproc)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON -DQM_BENCH=ON
cmake --build "$here/build" -j "$jobs"
ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --repeat until-pass:3
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_TESTS=ON -DQM_BENCH=OFF
cmake --build "$here/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure --repeat until-pass:3
# clang, with the portable loops only (no SSE2 or AVX2 steps): every test but the end-to-end ones,
# which the first build ran.
cmake -S "$here" -B "$here/build-clang" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DQM_PORTABLE=ON -DQM_TESTS=ON -DQM_BENCH=OFF
cmake --build "$here/build-clang" -j "$jobs"
ctest --test-dir "$here/build-clang" -j "$jobs" -LE e2e --output-on-failure --repeat until-pass:3
# Coverage-guided fuzzing of the parsers, each target for a bounded time (QM_FUZZ_SECONDS).
"$here/scripts/fuzz.sh" "${QM_FUZZ_SECONDS:-20}"
