#!/usr/bin/env bash
# qmcl against `cat -s` and `pr -l 66 -n` on 80 MB of text, in print modes 0-3 with the page
# header on and off, on a file with LF line ends and one with CR LF, all printing into a file on
# the same file system. Every command runs once per round and the rounds are repeated, so that
# the commands take turns (interleaved) and share the machine's state; each figure is the median
# wall time of its command, and every comparison is printed as a ratio of medians of this run.
# Then the system calls per 80 MB (strace -c) of qmcl in every mode and of cat -s.
#
# Usage: bench/print_modes.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]
#   BUILD_DIR        the build whose qmcl is measured (default: build)
#   RUNS             rounds (default: 5)
#   OTHER_BUILD_DIR  another build's qmcl run in the same rounds (an earlier version, say): its
#                    time is then given as a ratio against this build's
# Then qmcl's start-up on a 6-byte file against pr's. QM_BENCH_NO_STRACE=1 leaves out the
# system-call counts. The files are removed at exit.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
other=${3:-}
[ -x "$build/qmcl" ] || { echo "no $build/qmcl" >&2; exit 1; }
if [ -n "$other" ]; then
  other=$(cd "$other" && pwd)
  [ -x "$other/qmcl" ] || { echo "no $other/qmcl" >&2; exit 1; }
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-modes-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Varied lines: words, tabs, runs of empty lines, a few long lines, box characters.
make_text() {
  LC_ALL=C awk -v limit=80000000 -v eol="$1" 'BEGIN {
    split("print the page header quill \t line of text \304\304", w, " ");
    w[6] = "\t"; seed = 12345; n = 0;
    while (n < limit) {
      seed = (seed * 1103515245 + 12345) % 2147483648; kind = int(seed / 65536) % 100;
      count = kind < 8 ? 0 : (kind < 96 ? 3 + kind % 11 : 25); line = "";
      for (i = 0; i < count; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        line = line (i ? " " : "") w[int(seed / 65536) % 10 + 1];
      }
      printf "%s%s", line, eol; n += length(line) + length(eol);
    }
  }'
}
make_text $'\r\n' > "$work/CRLF.TXT"
make_text $'\n' > "$work/LF.TXT"

# One settings directory per mode and header setting: a settings file that holds only the
# record's first eight bytes (the colours, the header switch and the print mode) replaces just
# those over the built-in defaults.
for mode in 0 1 2 3; do
  for header in on off; do
    d="$work/set-$mode-$header"
    mkdir -p "$d"
    h=$([ "$header" = on ] && echo 0 || echo 1)
    printf "\x07\x07\x31\x1f\x6e\x09\x0$h\x0$mode" > "$d/quil58.dat"
  done
done

names=()
declare -A cmd
add() { names+=("$1"); cmd[$1]=$2; }
for text in CRLF LF; do
  add "cat-s/$text" "cat -s $text.TXT > OUT.PRN"
  add "pr/$text" "pr -l 66 -n $text.TXT > OUT.PRN"
  for mode in 0 1 2 3; do
    for header in on off; do
      add "qmcl/$text/m$mode/$header" \
        "QUILPRN='$work/OUT.PRN' QUILDATA='$work/set-$mode-$header' '$build/qmcl' $text.TXT"
      [ -z "$other" ] || add "other/$text/m$mode/$header" \
        "QUILPRN='$work/OUT.PRN' QUILDATA='$work/set-$mode-$header' '$other/qmcl' $text.TXT"
    done
  done
done

declare -A times
for round in $(seq "$runs"); do
  for name in "${names[@]}"; do
    rm -f "$work/OUT.PRN"
    t0=$(date +%s%N)
    (cd "$work" && eval "${cmd[$name]}") < /dev/null > /dev/null 2>&1
    t1=$(date +%s%N)
    times[$name]="${times[$name]:-} $(( (t1 - t0) / 1000 ))"
  done
  echo "round $round of $runs done" >&2
done

declare -A med
for name in "${names[@]}"; do
  med[$name]=$(printf '%s\n' ${times[$name]} | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
done
ms() { awk -v u="$1" 'BEGIN { printf "%7.1f", u / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%5.2f", (b > 0 ? a / b : 0) }'; }

echo "80 MB of text, median wall time of $runs interleaved rounds, output into a file"
printf '%-22s %9s %9s %9s' "" "qmcl ms" "/cat -s" "pr/qmcl"
[ -z "$other" ] || printf ' %11s' "other/qmcl"
echo
worst=0
for text in CRLF LF; do
  c=${med[cat-s/$text]}
  p=${med[pr/$text]}
  printf '%-22s %9s\n' "cat -s $text" "$(ms "$c")"
  printf '%-22s %9s\n' "pr -l 66 -n $text" "$(ms "$p")"
  for mode in 0 1 2 3; do
    for header in on off; do
      q=${med[qmcl/$text/m$mode/$header]}
      printf '%-22s %9s %9s %9s' "qmcl $text mode $mode $header" "$(ms "$q")" "$(ratio "$q" "$c")" \
        "$(ratio "$p" "$q")"
      [ -z "$other" ] || printf ' %11s' "$(ratio "${med[other/$text/m$mode/$header]}" "$q")"
      echo
      worst=$(awk -v w="$worst" -v r="$(ratio "$q" "$c")" 'BEGIN { print (r > w ? r : w) }')
    done
  done
done
echo "worst qmcl / cat -s: $worst (target at most 1.00)"

# Start-up: a 6-byte file, 30 interleaved rounds.
printf 'hello\n' > "$work/TINY.TXT"
declare -A small
for round in $(seq 30); do
  for name in pr qmcl other; do
    [ "$name" != other ] || [ -n "$other" ] || continue
    case $name in
      pr) c="pr -l 66 -n TINY.TXT > OUT.PRN" ;;
      qmcl) c="QUILPRN='$work/OUT.PRN' QUILDATA='$work/set-1-on' '$build/qmcl' TINY.TXT" ;;
      other) c="QUILPRN='$work/OUT.PRN' QUILDATA='$work/set-1-on' '$other/qmcl' TINY.TXT" ;;
    esac
    rm -f "$work/OUT.PRN"
    t0=$(date +%s%N)
    (cd "$work" && eval "$c") < /dev/null > /dev/null 2>&1
    t1=$(date +%s%N)
    small[$name]="${small[$name]:-} $(( (t1 - t0) / 1000 ))"
  done
done
smallmed() { printf '%s\n' ${small[$1]} | sort -n | sed -n 15p; }
echo
printf 'start-up on a 6-byte file (median of 30): qmcl %s ms, pr %s ms, qmcl / pr %s' \
  "$(ms "$(smallmed qmcl)")" "$(ms "$(smallmed pr)")" "$(ratio "$(smallmed qmcl)" "$(smallmed pr)")"
[ -z "$other" ] || printf ', other / qmcl %s' "$(ratio "$(smallmed other)" "$(smallmed qmcl)")"
echo

if [ "${QM_BENCH_NO_STRACE:-}" = "" ] && command -v strace > /dev/null; then
  echo
  echo "system calls per 80 MB (CR LF, header on; strace -c)"
  printf '%-18s %9s %9s %12s\n' "" "calls" "writes" "bytes/write"
  # count LABEL STDOUT COMMAND...: the command's standard output goes to STDOUT (in $work).
  count() {
    local label=$1 stdout=$2
    shift 2
    rm -f "$work/OUT.PRN" "$work/strace.txt"
    (cd "$work" && strace -f -c -o "$work/strace.txt" "$@" > "$stdout") < /dev/null 2> /dev/null || true
    local out
    out=$(stat -c %s "$work/OUT.PRN" 2>/dev/null || echo 0)
    awk -v label="$label" -v out="$out" '
      $NF == "total" { total = $4 }
      $NF == "write" { writes = $4 }
      END { printf "%-18s %9d %9d %12.0f\n", label, total, writes, (writes ? out / writes : 0) }' \
      "$work/strace.txt"
  }
  count "cat -s" OUT.PRN cat -s CRLF.TXT
  for mode in 0 1 2 3; do
    count "qmcl mode $mode" /dev/null env QUILPRN="$work/OUT.PRN" QUILDATA="$work/set-$mode-on" "$build/qmcl" CRLF.TXT
  done
fi
