#!/usr/bin/env bash
# qmcl printing an 80 MB text file to a file target (QUILPRN, standard output not a terminal,
# the built-in settings: mode 1 with the header) against `pr -l 66` and `cat -s` on the same file
# in the same run; then the redirect of the same file in mode 2 (bench_redirect) against `cat -s`.
# Targets: qmcl 5 times faster than pr and within 2 times of cat -s.
# Usage: bench/qmcl.sh [BUILD_DIR] [RUNS]   (defaults: build, 5). The files are removed at exit.
set -euo pipefail
build=${1:-build}
runs=${2:-5}
build=$(cd "$build" && pwd)
[ -x "$build/qmcl" ] || { echo "no $build/qmcl" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-qmcl-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Varied lines with CR LF ends: words, tabs, empty lines, a few long lines, box characters.
LC_ALL=C awk -v limit=80000000 'BEGIN {
  split("print the page header quill \t line of text \304\304", w, " ");
  w[6] = "\t"; seed = 12345; n = 0;
  while (n < limit) {
    seed = (seed * 1103515245 + 12345) % 2147483648; kind = int(seed / 65536) % 100;
    count = kind < 8 ? 0 : (kind < 96 ? 3 + kind % 11 : 25); line = "";
    for (i = 0; i < count; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      line = line (i ? " " : "") w[int(seed / 65536) % 10 + 1];
    }
    printf "%s\r\n", line; n += length(line) + 2;
  }
}' > "$work/TEXT.TXT"
bytes=$(stat -c %s "$work/TEXT.TXT")

now() { date +%s%N; }
# Median wall time in milliseconds of `runs` runs of a command line (run in $work).
median_ms() {
  local cmd=$1 times=() t0 t1
  for _ in $(seq "$runs"); do
    rm -f "$work/OUT.PRN"
    t0=$(now)
    (cd "$work" && eval "$cmd") < /dev/null > /dev/null
    t1=$(now)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
rate() { awk -v b="$bytes" -v ms="$1" 'BEGIN { printf "%7.1f MB/s", (ms > 0 ? b / ms / 1000 : 0) }'; }

qmcl_ms=$(median_ms "QUILPRN='$work/OUT.PRN' QUILDATA='$work' QUILDRIVES='C=$work' '$build/qmcl' TEXT.TXT")
status=0
rm -f "$work/OUT.PRN"
(cd "$work" && QUILPRN="$work/OUT.PRN" QUILDATA="$work" QUILDRIVES="C=$work" "$build/qmcl" TEXT.TXT) \
  < /dev/null > /dev/null || status=$?
out=$(stat -c %s "$work/OUT.PRN" 2>/dev/null || echo 0)
pr_ms=$(median_ms "pr -l 66 TEXT.TXT")
cat_ms=$(median_ms "cat -s TEXT.TXT")
# For comparison: the cost of the file target itself (pr and cat -s write to /dev/null).
null_ms=$(median_ms "QUILPRN=/dev/null QUILDATA='$work' QUILDRIVES='C=$work' '$build/qmcl' TEXT.TXT")
catfile_ms=$(median_ms "cat -s TEXT.TXT > OUT.PRN")

printf 'file: %d bytes; qmcl printed %d bytes, exit status %d\n' "$bytes" "$out" "$status"
printf 'qmcl      %6d ms  %s\n' "$qmcl_ms" "$(rate "$qmcl_ms")"
printf 'pr -l 66  %6d ms  %s\n' "$pr_ms" "$(rate "$pr_ms")"
printf 'cat -s    %6d ms  %s\n' "$cat_ms" "$(rate "$cat_ms")"
printf 'qmcl to /dev/null      %6d ms  %s\n' "$null_ms" "$(rate "$null_ms")"
printf 'cat -s into a file     %6d ms  %s\n' "$catfile_ms" "$(rate "$catfile_ms")"
awk -v q="$qmcl_ms" -v p="$pr_ms" -v c="$cat_ms" 'BEGIN {
  printf "qmcl is %.1f times faster than pr (target 5: %s)\n", p / q, (p >= 5 * q ? "met" : "missed");
  printf "qmcl takes %.2f times cat -s (target at most 2: %s)\n", q / c, (q <= 2 * c ? "met" : "missed");
}'

if [ -x "$build/bench_redirect" ]; then
  echo "redirect in mode 2 of the same file:"
  QM_BENCH_FILE="$work/TEXT.TXT" "$build/bench_redirect" --benchmark_format=console 2>/dev/null |
    grep -E '^BM_'
fi
