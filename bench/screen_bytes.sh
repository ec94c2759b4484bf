#!/usr/bin/env bash
# What the screen costs on a real terminal (tmux), side by side with peers in the same run:
#  - the viewer: bytes sent to scroll one line (Down) and one page (PgDn) of a 20,000-line file
#    at 80x25, against less on the same file;
#  - the file list: the time to the first screen of a directory of 70,000 entries at 200x60, and
#    the bytes of the redraw after a resize to 200x60 from 160x50, against mc in the same
#    directory (when mc is installed).
# Every figure is printed with its ratio against the peer.
# Usage: bench/screen_bytes.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d /tmp/qm-bytes-XXXXXX)
socks=()
cleanup() {
  for s in "${socks[@]}"; do tmux -S "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
seq 1 20000 | sed 's/$/ some text of the line to fill it a little/' > "$work/TEXT.TXT"

size() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits until the capture file has not grown for 300 ms.
settle() {
  local f=$1 a b
  for _ in $(seq 1 100); do
    a=$(size "$f"); sleep 0.3; b=$(size "$f")
    [ "$a" = "$b" ] && return
  done
}
start() {  # SOCK COLS ROWS DIR COMMAND
  tmux -S "$1" -f /dev/null new-session -d -x "$2" -y "$3" -c "$4" "$5"
  tmux -S "$1" set -g status off
}
# Bytes the program sends after KEY.
bytes_after() {
  local sock=$1 key=$2 out=$3
  settle "$out"
  local a; a=$(size "$out")
  tmux -S "$sock" send-keys $key
  settle "$out"
  echo $(( $(size "$out") - a ))
}

viewer() {  # NAME COMMAND OPENKEYS DOWNKEY PAGEKEY
  local sock out
  sock=$(mktemp -u /tmp/qm-bytes-sock-XXXXXX); socks+=("$sock")
  out="$work/$1.out"
  start "$sock" 80 25 "$work" "$2"
  sleep 1.5
  tmux -S "$sock" pipe-pane -o "cat >> '$out'"
  for k in $3; do tmux -S "$sock" send-keys "$k"; sleep 0.5; done
  local line page
  # A first Down settles the program's own first moves; the second is measured.
  bytes_after "$sock" "$4" "$out" >/dev/null
  line=$(bytes_after "$sock" "$4" "$out")
  page=$(bytes_after "$sock" "$5" "$out")
  tmux -S "$sock" kill-server 2>/dev/null || true
  echo "$line $page"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

qm_cmd="QUILDATA='$work' exec '$build/quillmark'"
read -r qm_line qm_page < <(viewer qm "$qm_cmd" "Enter End Enter V" Down PageDown)
read -r less_line less_page < <(viewer less "exec less TEXT.TXT" "" Down PageDown)
echo "viewer scroll one line:  quillmark $qm_line bytes, less $less_line bytes, ratio $(ratio "$qm_line" "$less_line")"
echo "viewer scroll one page:  quillmark $qm_page bytes, less $less_page bytes, ratio $(ratio "$qm_page" "$less_page")"

# The big directory.
big="$work/BIG"
mkdir "$big"
(cd "$big" && seq -f 'F%05g.TXT' 0 69999 | xargs touch)
first_screen() {  # COMMAND TEXT [KEY-AFTER-START]
  local sock t0 t1
  sock=$(mktemp -u /tmp/qm-bytes-sock-XXXXXX); socks+=("$sock")
  start "$sock" 200 60 "$big" "$1"
  t0=$(date +%s%N)
  if [ -n "${3:-}" ]; then
    for _ in $(seq 1 500); do tmux -S "$sock" capture-pane -p | grep -q "Press a key" && break; sleep 0.01; done
    t0=$(date +%s%N)
    tmux -S "$sock" send-keys "$3"
  fi
  for _ in $(seq 1 3000); do tmux -S "$sock" capture-pane -p | grep -q "$2" && break; sleep 0.01; done
  t1=$(date +%s%N)
  local out="$work/resize.$RANDOM"
  tmux -S "$sock" resize-window -x 160 -y 50; sleep 1
  tmux -S "$sock" pipe-pane -o "cat >> '$out'"; sleep 0.3
  settle "$out"
  local a; a=$(size "$out")
  tmux -S "$sock" resize-window -x 200 -y 60
  settle "$out"
  echo "$(( (t1 - t0) / 1000000 )) $(( $(size "$out") - a ))"
  tmux -S "$sock" kill-server 2>/dev/null || true
}
read -r qm_ms qm_resize < <(first_screen "$qm_cmd" "F00040.TXT" Enter)
if command -v mc >/dev/null; then
  read -r mc_ms mc_resize < <(first_screen "HOME='$work' exec mc -u" "F00040.TXT")
  echo "first screen, 70,000 entries at 200x60: quillmark $qm_ms ms, mc $mc_ms ms, ratio $(ratio "$qm_ms" "$mc_ms")"
  echo "redraw after a resize to 200x60:        quillmark $qm_resize bytes, mc $mc_resize bytes, ratio $(ratio "$qm_resize" "$mc_resize")"
else
  echo "first screen, 70,000 entries at 200x60: quillmark $qm_ms ms (mc not installed)"
  echo "redraw after a resize to 200x60:        quillmark $qm_resize bytes (mc not installed)"
fi
