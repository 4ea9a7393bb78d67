#!/usr/bin/env bash
# End to end: the launcher sends one request through the real Java host to a
# freshly started service and gets a device key back.
#   request_e2e.sh SERVICE_BINARY GRIDORA_BINARY
set -euo pipefail
service="$1"; gridora="$2"
dir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
credential="$(printf 'e2e:%s' "$(openssl rand -hex 6)" | base64 -w0)"
key1="$(openssl rand -base64 64 | tr -d '\n')"; key2="$(openssl rand -base64 64 | tr -d '\n')"
printf 'service_credential = %s\nkey1 = %s\nkey2 = %s\npassword_iterations = 1000\n' \
  "$credential" "$key1" "$key2" > "$dir/service.conf"
"$service" --listen 127.0.0.1:0 --db "$dir/service.db" --config "$dir/service.conf" 2> "$dir/service.log" &
pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/service.log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$dir/service.log"; exit 1; }
mkdir -p "$dir/game"
printf 'service_url = http://127.0.0.1:%s\nservice_credential = %s\nkey1 = %s\nkey2 = %s\nconsent = 1\n' \
  "$port" "$credential" "$key1" "$key2" > "$dir/game/gridora.conf"
# Frames are counted, not timed: enough for a loaded machine, where the
# host makes its HTTP client on first need.
out="$("$gridora" --headless --data-dir "$dir/game" --frames 30000000 \
  --request /Score.svc/Rest/devid '{"game":"gridora"}' 2>&1)"
# The log masks the key itself; the envelope of our tag says it came, the
# database that it is the service's.
devices="$(sqlite3 "$dir/service.db" 'SELECT count(*) FROM devices' 2>/dev/null || echo 0)"
if ! grep -Eq 'httpresponse: .*success.*devid.*"command":"request"' <<<"$out" || [ "$devices" -lt 1 ]; then
  echo "$out"; echo "--- service log"; cat "$dir/service.log"; exit 1
fi
echo "e2e: the launcher got a device key through the Java host"
