#!/usr/bin/env bash
# In a real window (Xvfb) with real key presses (xdotool): a player signs up
# and logs in with the user name and password "zoe1", typed in small letters,
# against the real service; the account holds exactly what was typed.
#   typing_window_test.sh SERVICE_BINARY GAME_BINARY
set -euo pipefail
service="$1"
game="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1024x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

key() { head -c 64 /dev/urandom | base64 -w0; }
credential="$(printf 'e2e:%s' "$(head -c 6 /dev/urandom | base64 -w0)" | base64 -w0)"
keys="service_credential = $credential
key1 = $(key)
key2 = $(key)"
printf '%s\npassword_iterations = 1000\noutbox_dir = %s\n' "$keys" "$work/outbox" >"$work/service.conf"
"$service" --listen 127.0.0.1:0 --db "$work/service.db" --config "$work/service.conf" >"$work/service.log" 2>&1 &
pids+=($!)
url=""
for _ in $(seq 200); do
  url="$(grep -o 'listening on http://127\.0\.0\.1:[0-9]*' "$work/service.log" | sed 's/listening on //' || true)"
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "the service did not start"; cat "$work/service.log"; exit 1; }

mkdir -p "$work/data"
printf 'service_url = %s\n%s\nconsent = 0\n' "$url" "$keys" >"$work/data/gridora.conf"
chmod 600 "$work/data/gridora.conf"
# The script taps the boxes and waits for what the keys type; the keys come from outside.
cat >"$work/run.script" <<'SCRIPT'
await Restore Score
press Login
press Signup
press Enter User Name
await zoe1
press Enter Password
await ****
press Enter Emailid
type zoe@example.com
press New Account
await Account created successfully!
press Close
press Enter User Name
await zoe1
press Enter Password
await ****
press Login
await Logout
SCRIPT
"$game" --data-dir "$work/data" --window-scale 0.5 --open leaderboard --script "$work/run.script" >"$work/game.log" 2>&1 &
gamepid=$!
pids+=($gamepid)

window=""
for _ in $(seq 200); do
  window="$(xdotool search --onlyvisible --pid "$gamepid" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no game window"; cat "$work/game.log"; exit 1; }
press() {  # the keys of $1, once the script has tapped the box
  sleep 5
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool type --delay 60 "$1"
}
press zoe1   # sign-up: user name
press zoe1   # sign-up: password
press zoe1   # login: user name
press zoe1   # login: password

status=0
wait "$gamepid" || status=$?
[ "$status" -eq 0 ] || { echo "the game's script failed ($status)"; cat "$work/game.log"; exit 1; }
uid="$(sqlite3 "$work/data/userdefault.db" "SELECT value FROM kv WHERE key = 'uid'")"
[ "$uid" = "zoe1" ] || { echo "stored user name: '$uid'"; exit 1; }
pid="$(sqlite3 "$work/data/userdefault.db" "SELECT value FROM kv WHERE key = 'pid'")"
[ -n "$pid" ] || { echo "not logged in"; exit 1; }
echo "ok"
