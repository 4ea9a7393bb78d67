# Sourced by the window benchmarks: a private Xvfb display and a scratch
# folder, both gone when the script ends. Sets DISPLAY and `data`; a script
# adds the processes it starts to `stop_pids`.
display=":$((90 + RANDOM % 100))"
data="$(mktemp -d)"
stop_pids=""
xvfb_cleanup() {
  for pid in $stop_pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$data"
}
trap xvfb_cleanup EXIT
# -noreset: a desktop always has clients (a window manager, a panel), so its
# server never resets between two starts of the game; Xvfb without it resets
# whenever its last client leaves, and a run started right after another
# would wait tens of milliseconds for that reset.
Xvfb "$display" -screen 0 1920x1400x24 -nolisten tcp -noreset >/dev/null 2>&1 &
stop_pids="$!"
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
sleep 1
