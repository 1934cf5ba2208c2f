#!/usr/bin/env bash
# Makes the small WAVE fixtures of the wave reader's tests with sox: a
# 440 Hz tone at half of full scale in the first channel; further channels
# silent. Run it from anywhere; it writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
tone() {  # tone <file> <rate> <channels> <seconds> <sox output options...>
  local file=$1 rate=$2 channels=$3 seconds=$4
  shift 4
  local remix=1
  for ((c = 2; c <= channels; c++)); do remix="$remix 0"; done
  sox -D -n -r "$rate" -c "$channels" "$@" "$file" synth "$seconds" sine 440 vol 0.5 remix $remix
}
tone u8-mono-11025.wav 11025 1 0.05 -b 8
tone s16-stereo-22050.wav 22050 2 0.05 -b 16
tone s24-mono-44100.wav 44100 1 0.05 -b 24
tone s32-stereo-11025.wav 11025 2 0.05 -b 32
tone f32-mono-8000.wav 8000 1 0.05 -e floating-point -b 32
tone f64-mono-16000.wav 16000 1 0.04 -e floating-point -b 64
tone s16-quad-8000.wav 8000 4 0.05 -b 16
# Compressed formats the reader refuses.
tone ima-adpcm-11025.wav 11025 1 0.05 -e ima-adpcm
tone ulaw-8000.wav 8000 1 0.05 -e u-law
