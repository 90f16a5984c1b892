#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes sure the Debian packages the build needs are present.
# As root, missing packages are installed with apt-get; otherwise the script
# names the command to run and fails. A complete machine never calls apt.
set -euo pipefail

packages=(
  cmake
  ninja-build
  g++
  clang
  libclang-rt-14-dev   # clang's sanitizer and libFuzzer runtimes
  libgtest-dev
  libbenchmark-dev
  libfec-dev
  libcli11-dev         # tarvane-rs's argument parsing
  libxxhash-dev        # tarvane-rs's chunk checksums (XXH3)
  pkg-config           # the install test's pkg-config consumer
  libisal-dev          # ISA-L, a speed reference for the benchmarks
  libsimde-dev         # portable intrinsics: the GFNI kernel tests on any CPU
  googletest           # GoogleTest's sources, for building the tests for other CPUs
  g++-aarch64-linux-gnu
  qemu-user            # runs the aarch64 test programs
  clang-format         # the CI's formatting check
  gnuplot-nox
  valgrind
)

missing=()
for package in "${packages[@]}"; do
  # Installed means dpkg reports the package as fully installed, not just known.
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update >&2
apt-get install -y --no-install-recommends "${missing[@]}" >&2
