#!/usr/bin/env bash
# The game screen's cost while nothing moves, in a real window under Xvfb
# (software renderer): CPU time the launcher uses over a still stretch, as a
# share of one core. Never run by the tests.
#   bench/idle_cpu.sh [SECONDS] [WIDTHxHEIGHT]     (default 10 s, 800x1280)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gridora="$root/build/desktop/gridora"
seconds="${1:-10}"
size="${2:-800x1280}"
. "$root/bench/xvfb.sh"
"$gridora" --no-host --seed 1 --data-dir "$data" >/dev/null 2>&1 &
game=$!
stop_pids="$game $stop_pids"
sleep 3  # start-up, the loading screen, the tray's slide-in
if [ "$size" != "800x1280" ] && command -v xdotool >/dev/null; then
  window="$(xdotool search --sync --pid "$game" | head -1)"
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  sleep 1
fi

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
hz="$(getconf CLK_TCK)"
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
# What the window showed, to look at: GRIDORA_IDLE_SHOT=FILE.png
if [ -n "${GRIDORA_IDLE_SHOT:-}" ]; then
  xwd -root -silent | convert xwd:- "$GRIDORA_IDLE_SHOT"
fi
awk -v t="$((after - before))" -v hz="$hz" -v s="$seconds" -v size="$size" \
  'BEGIN { printf "still game screen at %s: %.1f %% of a core over %d s\n", size, 100 * t / hz / s, s }'
