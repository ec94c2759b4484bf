#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (as root), or prints the line to run.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config libncurses-dev libcups2-dev libgtest-dev libgmock-dev
      libbenchmark-dev tmux clang libclang-rt-14-dev groff-base dpkg-dev file)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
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
