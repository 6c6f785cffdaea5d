#!/usr/bin/env bash
# Installs what is missing, builds, starts the local relay service and, once it listens, the workbench.
# Arguments go to the relay (quorella-relay --help lists them); relative paths are taken from the folder
# this script was started in. Exit status: the workbench's, else the relay's; 130 after Ctrl+C.
set -euo pipefail
caller_dir=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)

say() { echo "run: $*"; }

# Relative --config and --record paths belong to the caller's folder, not to the clone.
relay_args=()
while (($#)); do
  case $1 in
    --config | --record)
      relay_args+=("$1")
      if (($# > 1)); then
        path=$2
        while [[ $path == ./* ]]; do path=${path#./}; done
        [[ $path == /* ]] || path=$caller_dir/$path
        relay_args+=("$path")
        shift
      fi
      ;;
    *) relay_args+=("$1") ;;
  esac
  shift
done

cd "$root"
scripts/setup.sh

relay=$root/build/server/quorella-relay
workbench=$root/build/app/quorella
[ -x "$relay" ] || {
  echo "run: $relay was not built" >&2
  exit 1
}

# The relay works in the data folder, so the files it creates by default (its "pictures" folder, kept
# across runs) never land in the source tree.
data_dir=${QUORELLA_DATA_DIR:-$root/build/app}
relay_dir=$data_dir/relay
mkdir -p "$relay_dir"

log=$(mktemp "${TMPDIR:-/tmp}/quorella-relay.XXXXXX")
relay_pid=
tail_pid=
stop_relay() {
  [ -n "$relay_pid" ] || return 0
  if kill -0 "$relay_pid" 2>/dev/null; then
    kill -TERM "$relay_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$relay_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$relay_pid" 2>/dev/null || true
  fi
  wait "$relay_pid" 2>/dev/null || true
  relay_pid=
  # The follower ends by itself once the relay is gone; wait so its last lines come out first.
  [ -z "$tail_pid" ] || wait "$tail_pid" 2>/dev/null || true
  tail_pid=
}
cleanup() {
  stop_relay
  rm -f "$log"
}
trap cleanup EXIT
interrupted=
trap 'interrupted=130' INT
trap 'interrupted=143' TERM

# The relay's output goes to a file that is shown as it grows, so start-up can be watched for.
(cd "$relay_dir" && exec "$relay" "${relay_args[@]}") >"$log" 2>&1 &
relay_pid=$!
tail -n +1 -s 0.1 -f --pid="$relay_pid" "$log" &
tail_pid=$!

# Waits for the relay to end and returns its status; a signal cuts the wait short and leaves it running.
relay_status() {
  local status=0
  wait "$relay_pid" 2>/dev/null || status=$?
  ! kill -0 "$relay_pid" 2>/dev/null || return "$status"
  relay_pid=
  [ -z "$tail_pid" ] || wait "$tail_pid" 2>/dev/null || true
  tail_pid=
  return "$status"
}

# Ready once the started line names the WebSocket port and that port accepts a connection.
listening=
for _ in $(seq 100); do
  [ -z "$interrupted" ] || exit "$interrupted"
  if ! kill -0 "$relay_pid" 2>/dev/null; then
    status=0
    relay_status || status=$?
    echo "run: the relay service did not start (exit status $status); its message is above" >&2
    exit $((status == 0 ? 1 : status))
  fi
  if address=$(grep -o -m1 'WebSocket on [^ ,]*' "$log"); then
    address=${address#WebSocket on }
    host=${address%:*}
    port=${address##*:}
    [[ $host != 0.0.0.0 && $host != :: ]] || host=127.0.0.1
    if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then
      listening=1
      break
    fi
  fi
  sleep 0.1
done
[ -z "$interrupted" ] || exit "$interrupted"
if [ -z "$listening" ]; then
  echo "run: the relay service did not accept connections within 10 s; stopping it" >&2
  exit 1
fi

if [ -x "$workbench" ]; then
  status=0
  "$workbench" || status=$?
  [ -z "$interrupted" ] || exit "$interrupted"
  exit "$status"
fi

say "the workbench is not built yet; the relay service runs until Ctrl+C"
status=0
relay_status || status=$?
[ -z "$interrupted" ] || exit "$interrupted"
if ((status != 0)); then
  echo "run: the relay service ended with exit status $status" >&2
fi
exit "$status"
