#!/usr/bin/env bash
# The launcher's peak memory while the Java host carries 200 answers of 2 MB
# each: a loopback server (python3) answers every request with a 2 MB JSON
# body, the login dialog's Login is pressed 200 times (a tenth of a second
# apart, or all at once with "burst"), and /usr/bin/time reports the
# process's maximum resident set size. Never run by the tests.
#   bench/answer_memory.sh [STATUS] [burst]   (HTTP status of the answers, default 200)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
gridora="$root/build/desktop/gridora"
status="${1:-200}"
pause="sleep 0.1"
[ "${2:-}" = "burst" ] && pause="wait 1"
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

cat >"$work/server.py" <<'PY'
import http.server, socketserver, sys
status = int(sys.argv[1])
body = ('{"status":"error","error":"' + 'x' * (2 * 1024 * 1024 - 40) + '"}').encode()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    def handle_error(self, request, client_address):
        pass  # the game stops reading an answer it does not need
with Server(("127.0.0.1", 0), Handler) as s:
    print(s.server_address[1], flush=True)
    s.serve_forever()
PY
python3 "$work/server.py" "$status" >"$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port="$(head -1 "$work/port")"

mkdir -p "$work/data"
printf 'service_url = http://127.0.0.1:%s\nservice_credential = eDp5\nconsent = 0\n' "$port" >"$work/data/gridora.conf"
chmod 600 "$work/data/gridora.conf"
{
  echo "wait 90"
  echo "press Login"
  echo "press Enter User Name"
  echo "type zoe1"
  echo "press Enter Password"
  echo "type zoe1"
  for _ in $(seq 200); do echo "press Login"; echo "$pause"; done
  echo "sleep 5"
} >"$work/run.script"

/usr/bin/time -v "$gridora" --headless --data-dir "$work/data" --open leaderboard --script "$work/run.script" \
  >"$work/game.log" 2>"$work/time.log" || { tail -5 "$work/game.log"; tail -20 "$work/time.log"; exit 1; }
answers="$(grep -c 'CPP call success' "$work/time.log" || true)"
echo "answers delivered: $answers (HTTP $status, 2 MB each)"
grep -E 'Maximum resident set size|Elapsed \(wall clock\)' "$work/time.log"
