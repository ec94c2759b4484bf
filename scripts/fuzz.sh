#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a bounded time, starting
# from its seed corpus in fuzz/corpus/NAME. Any crash, leak of bounds or broken property found
# fails the run; the input that shows it is left in build-fuzz/findings/.
#
#   scripts/fuzz.sh [SECONDS] [NAME...]     SECONDS per target (default 20); NAME: only these
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
build=$here/build-fuzz
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$here"/fuzz/*_fuzz.cpp; do n=$(basename "$f" _fuzz.cpp); names+=("$n"); done
fi
mkdir -p "$build/findings"
work=$(mktemp -d /tmp/qm-fuzz-XXXXXX)
# The targets' scratch files go in memory where the host has it, in a directory this run removes
# however a target ends (a crash ends a target before it can clean up after itself).
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/qm-fuzz-run-XXXXXX")
trap 'rm -rf "$work" "$scratch"' EXIT
failed=()
for n in "${names[@]}"; do
  mkdir -p "$work/$n"
  seeds=$here/fuzz/corpus/$n
  [ -d "$seeds" ] || seeds=
  echo "== fuzz_$n: ${seconds}s"
  if ! QM_FUZZ_SCRATCH=$scratch ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz_$n" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$n-" "$work/$n" $seeds \
      >"$work/$n.log" 2>&1; then
    failed+=("$n")
    tail -60 "$work/$n.log"
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$work/$n.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzzing: no findings in ${names[*]}"
