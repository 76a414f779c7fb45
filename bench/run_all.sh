#!/usr/bin/env bash
# Runs every benchmark and harness of a bench build on the offscreen platform, one after
# another, and stops at the first that fails.
#
#   bench/run_all.sh [BUILD_DIR]        (build/bench by default)
#
# The Google Benchmark programs (bench_*) make their own data. The harnesses (quelto-bench-*)
# measure real files named on their command line: here they get a small generated set (a few
# seconds of MP3, FLAC, WAV and AIFF), enough to show that they work and what they print; give
# them your own music for figures that mean something.
set -euo pipefail

build=${1:-build/bench}
export QT_QPA_PLATFORM=offscreen

for program in "$build"/bench/bench_*; do
    [[ -f "$program" && -x "$program" ]] || continue  # skips the build's *_autogen folders
    echo "== $program"
    arguments=()
    # BM_PlayUnderOverload keeps every core busy for about two minutes, on a machine others may
    # share: it runs only when asked, QUELTO_BENCH_OVERLOAD=1 bench/run_all.sh.
    if [[ $(basename "$program") == bench_real_audio && ${QUELTO_BENCH_OVERLOAD:-0} != 1 ]]; then
        arguments+=(--benchmark_filter=-BM_PlayUnderOverload)
    fi
    "$program" "${arguments[@]}"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/music"
for name in "tone.mp3" "tone.flac" "tone.wav" "tone.aiff"; do
    ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
        -i "sine=frequency=330:duration=8" -f lavfi -i "anoisesrc=duration=8:amplitude=0.05" \
        -filter_complex "amix=inputs=2:duration=first" -ac 2 -ar 44100 \
        -metadata title="Generated ${name%%.*}" -metadata artist="Bench" "$work/music/$name"
done

echo "== $build/bench/quelto-bench-import"
"$build/bench/quelto-bench-import" --library "$work/library" --analyse --idle-seconds 0 "$work/music"
echo "== $build/bench/quelto-bench-analysis"
"$build/bench/quelto-bench-analysis" "$work"/music/*
