#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks, and nothing that is
# already there.  Everything it prints, apt-get's output included, goes to
# standard error: standard output stays free for the callers' own tables.
#
#   tools/deps.sh [EXTRA...]
#
# With no argument: every package that the default build, tools/main-job and
# tools/run-tests use (compilers, CMake, Ninja, GoogleTest, Google Benchmark,
# the LV2 tool chain, the device cross compiler and its emulator).  Each
# EXTRA adds what one documented command needs on top:
#   armhf      the 32-bit ARM Linux cross compiler and qemu-user (tools/armhf-tests)
#   valgrind   callgrind and memcheck (tools/render-cost, tools/differential-run)
#   clang      clang with its libFuzzer runtime (tools/fuzz-*, tools/differential-run)
#   live       JACK, jalv and ALSA's player (listening to the organ, the real-host test),
#              and JACK's headers for the test's song player
#   --list     print the package list of the arguments on standard output and stop
#
# Installing takes root: as root it runs apt-get itself, otherwise through
# sudo when sudo lets this user in without a password; in every other case
# it names the packages and the command to run as root, and stops with 1.
set -euo pipefail

packages=(
  cmake ninja-build g++ binutils python3
  libgtest-dev libbenchmark-dev
  # The LV2 plugin: its headers, the rate converter, the host library its
  # test loads it with, and the tools that read its Turtle files.
  pkgconf lv2-dev libsamplerate0-dev liblilv-dev lilv-utils sordi serdi
  # The device image (Cortex-M4 cross build) and the emulated core it runs
  # on, with the disassembler whose decoding the run's cycle estimate uses.
  # The image links no C or C++ library, so the newlib headers are enough;
  # the prebuilt newlib the compiler recommends (45 MB to fetch, 370 MB
  # installed) is not needed, which is why recommends are left out.
  gcc-arm-none-eabi libnewlib-dev libstdc++-arm-none-eabi-dev libunicorn-dev libcapstone-dev
)
list_only=0
for extra in "$@"; do
  case $extra in
    armhf) packages+=(g++-arm-linux-gnueabihf qemu-user) ;;
    valgrind) packages+=(valgrind) ;;
    clang) packages+=(clang libclang-rt-14-dev) ;;
    live) packages+=(jackd2 jalv alsa-utils libjack-jackd2-dev) ;;
    --list) list_only=1 ;;
    *) echo "deps.sh: unknown extra '$extra' (armhf, valgrind, clang, live or --list)" >&2; exit 2 ;;
  esac
done
if [ $list_only = 1 ]; then
  echo "${packages[*]}"
  exit 0
fi

# A package counts as present only when dpkg says it is installed; without
# dpkg (not a Debian system) every package counts as missing.
installed() {
  command -v dpkg-query >/dev/null &&
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
need=()
for p in "${packages[@]}"; do
  installed "$p" || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

apt_command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${need[*]}"
cannot_install() {
  {
    echo "deps.sh: these Debian packages are missing: ${need[*]}"
    echo "deps.sh: installing them takes root, and $1."
    echo "deps.sh: as root, run:  $apt_command"
    echo "deps.sh: then run this command again."
  } >&2
  exit 1
}
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || cannot_install "this user is not root and has no sudo"
  # -n: never stop at a password prompt; a sudo that would ask, or that
  # refuses this user, cannot install for us.
  sudo -n true 2>/dev/null || cannot_install "sudo does not let this user in without a password"
  sudo=(sudo -n)
fi

{
  echo "deps.sh: installing with apt-get${sudo[0]:+ (through sudo)}: ${need[*]}"
  "${sudo[@]}" apt-get update -q
  # What the install brings with it: every package apt will fetch, and the
  # download size (nothing is fetched yet).
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends --print-uris "${need[@]}" |
    awk -v n="${#need[@]}" -v q="'" 'substr($0, 1, 1) == q { bytes += $3; count++ }
         END { printf "deps.sh: the %d packages named bring %d to fetch, %.1f MB to download\n", n, count, bytes / 1e6 }'
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
} >&2
