#!/usr/bin/env bash
# Runs a command on the X server of $DISPLAY under a real window manager (openbox), optionally with a
# compositor (xcompmgr), and ends both afterwards. Usage:
#   with_window_manager.sh [--compositor] command [arguments...]
# Exit status: the command's; 77 (skipped) when openbox is missing.
set -uo pipefail
compositor=
if [ "${1:-}" = --compositor ]; then
  compositor=1
  shift
fi
command -v openbox >/dev/null 2>&1 || {
  echo "with_window_manager: openbox is not installed" >&2
  exit 77
}
helpers=()
cleanup() {
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A window manager is ready once it names itself on the root window.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Up to 30 s, times the tests' time factor on a busy machine; an openbox that ended before it named
# itself (a server still settling) is started once more.
factor=${QUORELLA_TEST_TIME_FACTOR:-1}
[[ $factor =~ ^[0-9]+$ ]] || factor=1
deadline=$((SECONDS + 30 * factor))
log=$(mktemp)
starts=0
start_openbox() {
  openbox --sm-disable >/dev/null 2>>"$log" &
  helpers+=($!)
  starts=$((starts + 1))
}
start_openbox
until managed; do
  if ((SECONDS >= deadline)); then
    echo "with_window_manager: openbox did not start on $DISPLAY" >&2
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  if ! kill -0 "${helpers[-1]}" 2>/dev/null && ((starts < 3)); then start_openbox; fi
  sleep 0.05
done
rm -f "$log"
if [ -n "$compositor" ]; then
  command -v xcompmgr >/dev/null 2>&1 || {
    echo "with_window_manager: xcompmgr is not installed" >&2
    exit 77
  }
  xcompmgr >/dev/null 2>&1 &
  helpers+=($!)
  # It redirects the windows as soon as it runs; give it a moment to take the screen.
  sleep 0.5
  kill -0 "${helpers[-1]}" 2>/dev/null || {
    echo "with_window_manager: xcompmgr did not start on $DISPLAY" >&2
    exit 1
  }
fi
"$@"
