#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing,
# and nothing that is already there.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v nm >/dev/null || need+=(binutils)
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
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
