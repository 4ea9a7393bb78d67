#!/usr/bin/env bash
# Whole-process cold start to the first presented frame, with the Java host,
# beside a bare Java VM embed (bench_bare_jvm: the floor any host start
# stands on) and the launcher without the host, all in one hyperfine run.
# The window runs are under Xvfb: `--frames 1` draws and presents one frame,
# then the program ends. Never run by the tests.
#   bench/start.sh [CORE]     (CORE: pin every run to that core; default: not pinned)
#   BASE=/other/build bench/start.sh   also times that build's launcher with the host
#                                      (a before/after in the same run)
#   EXPORT=runs.json bench/start.sh    also writes hyperfine's JSON (medians, every run)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gridora="$root/build/desktop/gridora"
bare="$root/build/bench/bench_bare_jvm"
pin=""
[ -n "${1:-}" ] && pin="taskset -c $1 "
. "$root/bench/xvfb.sh"
# The first run makes the data folder and its stores; the timed ones start warm on disk.
"$gridora" --headless --data-dir "$data/d" --frames 1 >/dev/null 2>&1
base=()
if [ -n "${BASE:-}" ]; then
  base=(-n "window, host (BASE)" "${pin}$BASE/desktop/gridora --seed 1 --data-dir $data/d --frames 1")
fi
hyperfine -N -w 3 -r "${RUNS:-20}" ${EXPORT:+--export-json "$EXPORT"} \
  -n "bare JVM embed" "${pin}$bare" \
  -n "window, host" "${pin}$gridora --seed 1 --data-dir $data/d --frames 1" \
  "${base[@]}" \
  -n "window, no host" "${pin}$gridora --no-host --seed 1 --data-dir $data/d --frames 1" \
  -n "headless, host" "${pin}$gridora --headless --seed 1 --data-dir $data/d --frames 1"
