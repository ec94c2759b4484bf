#!/usr/bin/env bash
# qmcl printing a one-line file that stands in a directory of 70,000 entries (short names and long
# ones), to a file target, against `cat` of the same file in the same run: qmcl opens the name it
# is given without listing the directory, so its time does not grow with the directory.
# Target: at most 2 times cat's time. Also counts the directory reads (getdents64) when strace is
# there.
# Usage: bench/qmcl_big_dir.sh [BUILD_DIR] [RUNS] [ENTRIES]   (defaults: build, 21, 70000)
set -euo pipefail
build=${1:-build}
runs=${2:-21}
entries=${3:-70000}
build=$(cd "$build" && pwd)
[ -x "$build/qmcl" ] || { echo "no $build/qmcl" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-bigdir-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/DIR" "$work/home"
# Half 8.3 names, half long names with blanks (those need aliases when the directory is listed).
(cd "$work/DIR" && seq 1 $((entries / 2)) | sed 's/$/.TXT/' | xargs touch &&
  seq 1 $((entries / 2)) | sed 's/^/a long file name number /; s/$/.text/' | tr '\n' '\0' | xargs -0 touch)
printf 'one line\r\n' > "$work/DIR/ONE.TXT"
printf 'one line\r\n' > "$work/DIR/One line with a long name.txt"

now() { date +%s%N; }
# Median wall time in microseconds of `runs` runs of a command line (run in $work/DIR).
median_us() {
  local cmd=$1 times=() t0 t1
  for _ in $(seq "$runs"); do
    rm -f "$work/OUT.PRN"
    t0=$(now)
    (cd "$work/DIR" && eval "$cmd") < /dev/null > /dev/null
    t1=$(now)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

# The user's settings directory (empty): no settings file in the big directory.
env_line="HOME='$work/home' QUILDATA= XDG_CONFIG_HOME= QUILPRN='$work/OUT.PRN' QUILDRIVES=C=/"
short_us=$(median_us "$env_line '$build/qmcl' ONE.TXT")
long_us=$(median_us "$env_line '$build/qmcl' 'One line with a long name.txt'")
cat_us=$(median_us "cat ONE.TXT > '$work/OUT.PRN'")
printf 'directory: %d entries\n' "$(ls -f "$work/DIR" | wc -l)"
printf 'qmcl ONE.TXT                      %8d us\n' "$short_us"
printf 'qmcl "One line with a long name"  %8d us\n' "$long_us"
printf 'cat ONE.TXT                       %8d us\n' "$cat_us"
awk -v s="$short_us" -v l="$long_us" -v c="$cat_us" 'BEGIN {
  printf "qmcl takes %.2f times cat (short name), %.2f times (long name); target at most 2: %s\n",
         s / c, l / c, (s <= 2 * c && l <= 2 * c ? "met" : "missed");
}'
if command -v strace > /dev/null; then
  reads=$(cd "$work/DIR" && eval "$env_line strace -f -e trace=getdents64 -o '$work/trace' '$build/qmcl' ONE.TXT" \
    < /dev/null > /dev/null 2>&1; grep -c getdents64 "$work/trace" || true)
  printf 'directory reads (getdents64) of qmcl: %s\n' "$reads"
fi
