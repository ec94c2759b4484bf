#!/usr/bin/env bash
# CPU used by an idle program over 5 seconds, in a detached tmux session of 80×25.
# Usage: bench/idle_cpu.sh [BUILD_DIR]   (default: build)
# Measures BUILD_DIR/quillmark when it exists, else the platform's own small test program
# (BUILD_DIR/test_platform running its terminal check, which idles in the same input wait).
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
sock=$(mktemp -u /tmp/qm-idle-XXXXXX)
work=$(mktemp -d /tmp/qm-idle-dir-XXXXXX)
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -x "$build/quillmark" ] && [ "${QM_IDLE_DEMO:-}" = "" ]; then
  cmd="cd '$work' && QUILDATA='$work' exec '$build/quillmark'"
  name=quillmark
else
  cmd="QM_TERMINAL_DEMO=1 exec '$build/test_platform' --gtest_filter=TerminalDemo.Run"
  name=test_platform
fi
tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 "$cmd"
sleep 1.5
# Past the title screen to the file list, the program's usual idle place.
[ "$name" = quillmark ] && tmux -S "$sock" send-keys Enter && sleep 1
pane=$(tmux -S "$sock" display-message -p '#{pane_pid}')
pid=$pane
# The program is the pane's process (exec) or its first descendant.
for _ in 1 2 3; do
  comm=$(cat "/proc/$pid/comm" 2>/dev/null || true)
  case "$comm" in sh|bash|dash) pid=$(cut -d' ' -f1 < "/proc/$pid/task/$pid/children") ;; *) break ;; esac
done
# Nanoseconds on the CPU (schedstat), finer than the clock ticks of /proc/PID/stat.
cpu_ns() { cut -d' ' -f1 "/proc/$pid/schedstat"; }
t0=$(cpu_ns); s0=$(date +%s.%N)
sleep 5
t1=$(cpu_ns); s1=$(date +%s.%N)
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v name="$name" \
  'BEGIN { cpu = (t1 - t0) / 1e9; wall = s1 - s0;
           printf "%s idle: %.4f s CPU in %.2f s = %.2f%%\n", name, cpu, wall, 100 * cpu / wall }'
