#!/bin/sh
# Regenerates the recorded ffmpeg error outputs used by tests/analysis/loudness_parser_test.cpp.
# Each input is a short generated signal; each output is ffmpeg's stderr for the loudness
# command line (or a variant of it), exactly as ffmpeg 5.1 (Debian 12) printed it.
set -eu
out=$(cd "$(dirname "$0")" && pwd)
work=/tmp/quelto-loudness-samples
rm -rf "$work" && mkdir -p "$work"

# 3 s of a 1 kHz sine at -20 dBFS peak on both channels: integrated loudness -20 LUFS.
ffmpeg -hide_banner -y -f lavfi -i "aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=48000:d=3" \
    -c:a pcm_s16le "$work/sine.wav" 2>/dev/null
# 3 s of digital silence.
ffmpeg -hide_banner -y -f lavfi -i "anullsrc=r=44100:cl=stereo" -t 3 -c:a pcm_s16le \
    "$work/silence.wav" 2>/dev/null
# Not audio at all.
printf 'not audio' > "$work/broken.wav"

run() {  # name, input, filter
    ffmpeg -nostdin -i "file:$work/$2" -af "$3" -f null /dev/null 2> "$out/$1" || true
}
run ffmpeg_sine_full.txt sine.wav 'ebur128=peak=true,astats'
run ffmpeg_silence_full.txt silence.wav 'ebur128=peak=true,astats'
run ffmpeg_sine_astats_only.txt sine.wav 'astats'
run ffmpeg_sine_ebur128_only.txt sine.wav 'ebur128=peak=true'
run ffmpeg_sine_volumedetect.txt sine.wav 'volumedetect'
run ffmpeg_broken_input.txt broken.wav 'ebur128=peak=true,astats'
rm -rf "$work"
