#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (as root), or prints the line to run.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config libncurses-dev libcups2-dev libgtest-dev libgmock-dev
      libbenchmark-dev libutf8proc-dev tmux clang libclang-rt-14-dev groff-base mandoc dpkg-dev file
      libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-urw-base35)
# The private print server of the printing tests (with the Generic PDF printer of cups-filters),
# poppler's tools that read the printed sheets back, and the peers of the PDF benchmark; without
# them those tests are skipped, each with a line that says so.
test_pkgs=(cups-daemon cups-client cups-filters poppler-utils enscript ghostscript)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_tests=()
for p in "${test_pkgs[@]}"; do
  installed "$p" || missing_tests+=("$p")
done
if [ "$(id -u)" -ne 0 ] && [ ${#missing_tests[@]} -gt 0 ]; then
  echo "The tests that print through a private CUPS server will be skipped. To run them:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing_tests[*]}" >&2
elif [ ${#missing_tests[@]} -gt 0 ]; then
  missing+=("${missing_tests[@]}")
fi
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
