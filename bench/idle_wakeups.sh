#!/usr/bin/env bash
# Wake-ups of an idle quillmark over 10 s at the file list and in the viewer: the voluntary
# context switches of /proc/PID/status (each sleep that ends is one), in a detached tmux session
# of 80x25. With a second build directory (an earlier build, say) both are measured in the same
# run and each figure is also given as a ratio against it; `less` on the same file is measured
# as the viewer's peer when it is installed.
# Usage: bench/idle_wakeups.sh [BUILD_DIR] [EARLIER_BUILD_DIR]   (default: build)
set -euo pipefail
seconds=10
build=$(cd "${1:-build}" && pwd)
earlier=${2:-}
[ -n "$earlier" ] && earlier=$(cd "$earlier" && pwd)
work=$(mktemp -d /tmp/qm-wake-XXXXXX)
socks=()
cleanup() {
  for s in "${socks[@]}"; do tmux -S "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
seq 1 20000 > "$work/TEXT.TXT"

# The program's pid: the pane's process (exec) or its first descendant that is not a shell.
program_pid() {
  local pid
  pid=$(tmux -S "$1" display-message -p '#{pane_pid}')
  for _ in 1 2 3; do
    case "$(cat "/proc/$pid/comm" 2>/dev/null || true)" in
      sh|bash|dash) pid=$(cut -d' ' -f1 < "/proc/$pid/task/$pid/children") ;;
      *) break ;;
    esac
  done
  echo "$pid"
}
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

# Starts COMMAND in a new session, sends KEYS (space-separated tmux key names, each followed by
# a pause), then counts the wake-ups over $seconds.
measure() {
  local cmd=$1 keys=$2 sock
  sock=$(mktemp -u /tmp/qm-wake-sock-XXXXXX)
  socks+=("$sock")
  tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 "$cmd"
  sleep 1.5
  for k in $keys; do tmux -S "$sock" send-keys "$k"; sleep 0.4; done
  sleep 1
  local pid a b
  pid=$(program_pid "$sock")
  a=$(switches "$pid")
  sleep "$seconds"
  b=$(switches "$pid")
  tmux -S "$sock" kill-server 2>/dev/null || true
  echo $((b - a))
}

qm() { echo "cd '$work' && QUILDATA='$work' exec '$1/quillmark'"; }
# Past the title screen to the list; End, Enter and V open the viewer on TEXT.TXT.
list_keys="Enter"
view_keys="Enter End Enter V"

list_now=$(measure "$(qm "$build")" "$list_keys")
view_now=$(measure "$(qm "$build")" "$view_keys")
printf 'wake-ups in %d s: list %d, viewer %d\n' "$seconds" "$list_now" "$view_now"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "n/a"; else printf "%.3f", a / b }'; }
if [ -n "$earlier" ]; then
  list_then=$(measure "$(qm "$earlier")" "$list_keys")
  view_then=$(measure "$(qm "$earlier")" "$view_keys")
  printf 'earlier build:      list %d, viewer %d\n' "$list_then" "$view_then"
  printf 'ratio to earlier:   list %s, viewer %s\n' "$(ratio "$list_now" "$list_then")" "$(ratio "$view_now" "$view_then")"
fi
if command -v less >/dev/null; then
  view_less=$(measure "cd '$work' && exec less TEXT.TXT" "")
  printf 'less on the file:   %d (viewer ratio %s)\n' "$view_less" "$(ratio "$view_now" "$view_less")"
fi
