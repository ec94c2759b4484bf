#!/usr/bin/env bash
# Text to a PDF file: qmcl's pdf:PATH route against CUPS's own text filter (texttopdf, run as a
# filter with the Generic PDF printer's PPD, as a print queue runs it) and against
# `enscript | ps2pdf`, on the same 80 MB of text, in one run. For each: the wall time, the pages
# of the PDF, pages a second and the peak memory (the largest resident size of its processes);
# then the ratios against the peers. Memory that stays flat while the pages stream out is the
# goal: qmcl's peak is also given for a tenth of the text, to show it does not grow with it.
#
# Usage: bench/pdf_pages.sh [BUILD_DIR] [MB]
#   BUILD_DIR  the build whose qmcl is measured (default: build)
#   MB         megabytes of text (default: 80)
# Needs cups-filters (texttopdf and the PPD), enscript, ghostscript (ps2pdf), poppler-utils
# (pdfinfo) and /usr/bin/time. The files are removed at exit.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
mb=${2:-80}
[ -x "$build/qmcl" ] || { echo "no $build/qmcl" >&2; exit 1; }
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
texttopdf=/usr/lib/cups/filter/texttopdf
for t in "$texttopdf" "$ppd" /usr/bin/time; do [ -e "$t" ] || { echo "missing $t" >&2; exit 1; }; done
for t in enscript ps2pdf pdfinfo; do command -v "$t" >/dev/null || { echo "missing $t" >&2; exit 1; }; done
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-pdfbench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Lines of words of varied lengths, CR LF ends, as a report would be.
make_text() {
  LC_ALL=C awk -v limit="$1" 'BEGIN {
    split("print the page header quill line of text report total", w, " ");
    seed = 12345; n = 0;
    while (n < limit) {
      seed = (seed * 1103515245 + 12345) % 2147483648; kind = int(seed / 65536) % 100;
      count = kind < 8 ? 0 : (kind < 96 ? 3 + kind % 9 : 12); line = "";
      for (i = 0; i < count; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        line = line (i ? " " : "") w[int(seed / 65536) % 10 + 1];
      }
      printf "%s\r\n", line; n += length(line) + 2;
    }
  }'
}
make_text $((mb * 1000000)) > "$work/REPORT.TXT"
make_text $((mb * 100000)) > "$work/SMALL.TXT"
mkdir -p "$work/data"

# Runs a command line under /usr/bin/time; sets secs and kb (peak resident size, the largest of
# the command's processes, each measured by its own time).
measure() {
  local start end
  rm -f "$work"/mem.*
  start=$(date +%s.%N)
  bash -c "$1"
  end=$(date +%s.%N)
  secs=$(echo "$end - $start" | bc -l)
  kb=$(cat "$work"/mem.* | sort -n | tail -1)
}
T="/usr/bin/time -f %M -o"

measure "cd '$work' && QUILDATA='$work/data' QUILPRN=pdf:'$work/q.pdf' QUILPAPER=letter $T '$work/mem.q' '$build/qmcl' REPORT.TXT </dev/null >/dev/null 2>&1"
q_s=$secs q_kb=$kb q_p=$(pdfinfo "$work/q.pdf" | awk '/^Pages:/{print $2}')
measure "cd '$work' && QUILDATA='$work/data' QUILPRN=pdf:'$work/qs.pdf' QUILPAPER=letter $T '$work/mem.q' '$build/qmcl' SMALL.TXT </dev/null >/dev/null 2>&1"
qs_kb=$kb
measure "PPD='$ppd' CONTENT_TYPE=text/plain $T '$work/mem.t' '$texttopdf' 1 user REPORT 1 '' '$work/REPORT.TXT' > '$work/t.pdf' 2>/dev/null"
t_s=$secs t_kb=$kb t_p=$(pdfinfo "$work/t.pdf" | awk '/^Pages:/{print $2}')
measure "$T '$work/mem.e' enscript -q -B -p - '$work/REPORT.TXT' | $T '$work/mem.g' ps2pdf - '$work/e.pdf'"
e_s=$secs e_kb=$kb e_p=$(pdfinfo "$work/e.pdf" | awk '/^Pages:/{print $2}')

row() { printf '%-22s %8.2f s %8d pages %9.0f pages/s %8d KB peak\n' "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)" "$4"; }
echo "$mb MB of text to a PDF file:"
row "qmcl pdf:PATH" "$q_s" "$q_p" "$q_kb"
row "texttopdf (filter)" "$t_s" "$t_p" "$t_kb"
row "enscript | ps2pdf" "$e_s" "$e_p" "$e_kb"
printf 'time    qmcl / texttopdf        %.2f  (goal: at most 2)\n' "$(echo "$q_s / $t_s" | bc -l)"
printf 'time    qmcl / enscript|ps2pdf  %.2f  (goal: below 1)\n' "$(echo "$q_s / $e_s" | bc -l)"
printf 'pages/s qmcl / texttopdf        %.2f\n' "$(echo "($q_p / $q_s) / ($t_p / $t_s)" | bc -l)"
printf 'pages/s qmcl / enscript|ps2pdf  %.2f\n' "$(echo "($q_p / $q_s) / ($e_p / $e_s)" | bc -l)"
printf 'memory  qmcl / texttopdf        %.2f\n' "$(echo "$q_kb / $t_kb" | bc -l)"
printf 'memory  qmcl / enscript|ps2pdf  %.2f\n' "$(echo "$q_kb / $e_kb" | bc -l)"
printf 'memory  qmcl, %d MB / %d MB        %.2f  (flat: about 1)\n' "$mb" "$((mb / 10))" "$(echo "$q_kb / $qs_kb" | bc -l)"
