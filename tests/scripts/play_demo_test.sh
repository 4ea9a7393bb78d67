#!/usr/bin/env bash
# Without a display, scripts/play runs its bot demo twice in a folder of its
# own: the player's data folder (here a given XDG_DATA_HOME with a game in
# it) stays exactly as it was, and each demo starts a new game.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
player="$home/xdg/gridora"
mkdir -p "$player"
echo "service_credential = kept" > "$player/gridora.conf"
sqlite3 "$player/userdefault.db" "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER, value);
  INSERT INTO kv VALUES('sessionscore', 1, 77);"
snapshot() { (cd "$player" && find . -printf '%p %s %T@ %m\n' | sort && find . -type f -exec md5sum {} + | sort); }
before="$(snapshot)"

for run in 1 2; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u GRIDORA_DATA_DIR HOME="$home" XDG_DATA_HOME="$home/xdg" \
    GRIDORA_PLAY_BUILT=1 "$root/scripts/play" --seed 5 > "$home/play$run.log" 2>&1 ||
    { cat "$home/play$run.log"; exit 1; }
  grep -q "^game 1: score" "$home/play$run.log" || { echo "run $run: no game"; cat "$home/play$run.log"; exit 1; }
done

[ "$(snapshot)" = "$before" ] || { echo "the player's data folder changed"; diff <(echo "$before") <(snapshot); exit 1; }
# Both demos played the same seeded game from an empty board: same score.
[ "$(grep '^game 1' "$home/play1.log")" = "$(grep '^game 1' "$home/play2.log")" ] ||
  { echo "the second demo did not start afresh"; grep '^game 1' "$home"/play*.log; exit 1; }
[ -s "$root/out/demo.png" ] || { echo "no screenshot"; exit 1; }
grep -qi "service_url\|local service" "$root/out/demo-data/gridora.conf" && ! [ -d "$root/service" ] &&
  { echo "a local service is mentioned although none exists"; exit 1; }
echo "ok"
