#!/usr/bin/env bash
# The launcher's speed on one core: `--autoplay 50` (whole bot games through
# real touches; the launcher prints games per second) and a cold start with
# the Java host (one frame, then exit). Never run by the tests.
#   bench/launcher.sh [CORE]     (default core 2)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gridora="$root/build/desktop/gridora"
core="${1:-2}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

echo "== --autoplay 50 (games per second, 5 runs)"
for run in 1 2 3 4 5; do
  rm -rf "$data/autoplay"
  taskset -c "$core" "$gridora" --headless --no-host --seed 1 --data-dir "$data/autoplay" --autoplay 50 2>/dev/null | tail -1
done

echo "== cold start with the Java host"
hyperfine -N -w 2 -r 15 "taskset -c $core $gridora --headless --seed 1 --data-dir $data/cold --frames 1"
