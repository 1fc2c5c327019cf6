#!/usr/bin/env bash
# The block schedule on the device and in the player give one hash: the
# emulated device's "blocks" scenario (which j6_device_run also checks
# against the workstation's run of the same code) against
# `j6play --blocks 64` on the same events written as a score.
#   device_blocks_check.sh J6_DEVICE_RUN IMAGE.elf J6PLAY SCORE
set -euo pipefail
run=$1 image=$2 j6play=$3 score=$4
device=$("$run" "$image" blocks | awk '$1 == "blocks" && $4 == "yes" { print $2 }')
player=$("$j6play" --variant A --blocks 64 "$score" | sed -n 's/^total frames=[0-9]* pcm=\([0-9a-f]*\) .*/\1/p')
echo "device ${device:-none}, j6play --blocks 64 ${player:-none}"
[ -n "$device" ] && [ "$device" = "$player" ]
