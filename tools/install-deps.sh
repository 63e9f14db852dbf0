#!/bin/bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev qt6-base-dev nlohmann-json3-dev
  libcli11-dev locales xxd time dpkg-dev pkg-config libnetcdf-dev libhdf5-dev libdeflate-dev
  pybind11-dev python3-dev python3-numpy python3-pandas)
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang libclang-rt-14-dev clang-format git bsdutils xvfb xauth g++-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 wine wine64 unzip nsis desktop-file-utils shared-mime-info man-db
    python3-xarray python3-netcdf4 python3-dask python3-distributed parallel)
fi

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Packages whose recommendations the tests do not need (R's are a compiler
# tool chain).
lean_packages=()
if [ "${1:-}" = "--tests" ]; then
  lean_packages+=(r-base-core)
fi

missing_of() {
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      echo "$package"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t lean_missing < <(missing_of "${lean_packages[@]}")
if [ $((${#missing[@]} + ${#lean_missing[@]})) -gt 0 ]; then
  echo "Installing: ${missing[*]} ${lean_missing[*]}"
  sudo_if_needed apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
fi
if [ ${#lean_missing[@]} -gt 0 ]; then
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${lean_missing[@]}" > /dev/null
fi

# A comma-decimal locale, for the test that output keeps its points under it.
if [ "${1:-}" = "--tests" ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_if_needed sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | sudo_if_needed tee -a /etc/locale.gen > /dev/null
  sudo_if_needed locale-gen > /dev/null
fi
