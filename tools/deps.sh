#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing,
# and nothing that is already there.  Installing takes root: as root it
# runs apt-get itself, otherwise through sudo; with neither it names the
# packages and the command to run as root, and stops.
#   tools/deps.sh          what the default build and test run need, the
#                          device cross compiler and emulator included
#   tools/deps.sh armhf    in addition, the 32-bit ARM Linux cross compiler
#                          and qemu-user, for tools/armhf-tests
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v nm >/dev/null || need+=(binutils)
command -v python3 >/dev/null || need+=(python3)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The LV2 plugin: its headers, the rate converter, the host library its
# test loads it with, and the tools that read its Turtle files.
command -v pkg-config >/dev/null || need+=(pkgconf)
[ -f /usr/include/lv2/core/lv2.h ] || need+=(lv2-dev)
[ -f /usr/include/samplerate.h ] || need+=(libsamplerate0-dev)
[ -f /usr/include/lilv-0/lilv/lilv.h ] || need+=(liblilv-dev)
command -v lv2info >/dev/null || need+=(lilv-utils)
command -v sord_validate >/dev/null || need+=(sordi)
command -v serdi >/dev/null || need+=(serdi)
# The device image (Cortex-M4 cross build) and the emulated core it runs on.
# The image links no C or C++ library, so the headers are enough (about
# 50 MB to fetch, against some 400 MB with the prebuilt libraries).
command -v arm-none-eabi-g++ >/dev/null || need+=(gcc-arm-none-eabi)
[ -f /usr/include/newlib/string.h ] || need+=(libnewlib-dev)
[ -d /usr/include/newlib/c++ ] || need+=(libstdc++-arm-none-eabi-dev)
[ -f /usr/include/unicorn/unicorn.h ] || need+=(libunicorn-dev)
if [ "${1:-}" = armhf ]; then
  command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
  command -v qemu-arm >/dev/null || need+=(qemu-user)
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      {
        echo "deps.sh: these Debian packages are missing: ${need[*]}"
        echo "deps.sh: installing them takes root, and this user is not root and has no sudo."
        echo "deps.sh: as root, run:  apt-get update && apt-get install -y ${need[*]}"
        echo "deps.sh: then run this command again."
      } >&2
      exit 1
    fi
    sudo=sudo
  fi
  echo "installing with apt-get${sudo:+ (through sudo)}: ${need[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
