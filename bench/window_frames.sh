#!/usr/bin/env bash
# bench_window under a private Xvfb: an animated game-screen frame, drawn and
# presented in a real window, with either renderer and window size. Never run
# by the tests.   bench/window_frames.sh [benchmark options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/xvfb.sh"
"$root/build/bench/bench_window" "$@"
