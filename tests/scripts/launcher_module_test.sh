#!/usr/bin/env bash
# The launcher copied where its game module is not: it says which file it
# could not load and exits 1. With the core beside it the Java VM is begun
# first, and the exit waits for it instead of tearing it down mid-start.
#   launcher_module_test.sh LAUNCHER CORE
set -u
launcher="$1" core="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin"
cp "$launcher" "$dir/bin/gridora"
fail=0
check() {  # what, arguments...
  local what="$1"; shift
  local out rc
  out="$(timeout 30 "$dir/bin/gridora" "$@" --data-dir "$dir/d" --frames 1 2>&1)"; rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "cannot load the game module $dir/bin/libgridora_desktop_main.so" <<<"$out"; then
    echo "FAIL ($what): exit $rc, output: $out"; fail=1
  fi
}
check "no host" --headless --no-host
ln -s "$core" "$dir/$(basename "$core")"
check "VM begun" --headless
check "window, VM begun"
exit $fail
