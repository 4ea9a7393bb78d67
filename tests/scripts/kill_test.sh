#!/usr/bin/env bash
# Sent to the background and then killed (SIGKILL: no code of the program
# runs any more), the game comes back at the next start with the same board
# and score.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
gridora="$root/build/desktop/gridora"
dir="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

cat > "$dir/session.txt" <<SCRIPT
wait 80
drag 500 1000 400 760 10
wait 20
drag 300 1000 250 560 10
wait 20
dump $dir/before.json
background
wait 2000000000
SCRIPT
"$gridora" --headless --no-host --seed 3 --data-dir "$dir/data" --script "$dir/session.txt" >"$dir/log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$dir/before.json" ] && [ -f "$dir/data/userdefault.db" ] &&
    [ "$(sqlite3 "$dir/data/userdefault.db" "SELECT count(*) FROM kv WHERE key='backup'" 2>/dev/null)" = 1 ] && break
  sleep 0.05
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""

"$gridora" --headless --no-host --data-dir "$dir/data" --frames 80 --dump-scene "$dir/after.json" >>"$dir/log" 2>&1
# The board's cells (tags 100..180) and the score (tag 1), from a scene dump.
board() {
  python3 - "$1" <<'PY'
import json, sys
out = []
def walk(n):
    if 100 <= n["tag"] <= 180: out.append("." if "white" in n.get("texture", "") else "X")
    if n["tag"] == 1: out.append(" score " + n.get("text", ""))
    for c in n["children"]: walk(c)
walk(json.load(open(sys.argv[1])))
print("".join(out))
PY
}
before="$(board "$dir/before.json")"
after="$(board "$dir/after.json")"
case "$before" in *X*) ;; *) echo "the session placed nothing: $before"; cat "$dir/log"; exit 1 ;; esac
[ "$before" = "$after" ] || { echo "before: $before"; echo "after:  $after"; exit 1; }
echo "ok"
