#!/usr/bin/env bash
# Checks scripts/setup.sh, scripts/run.sh, widget_shots' arguments, the README's folders and the pages
# it links without a network or root: package tools are replaced by recording stand-ins, ports are
# ephemeral.
# usage: scripts_test.sh SOURCE_DIR RELAY_EXECUTABLE WIDGET_SHOTS_EXECUTABLE
set -uo pipefail
src=$1
relay=$2
shots=$3

# The waits below are for a quiet machine; QUORELLA_TEST_TIME_FACTOR (1 to 100, default 1) raises them.
factor=${QUORELLA_TEST_TIME_FACTOR:-1}
tenths() { # tenths SECONDS: the number of 0.1 s polls in that many seconds, scaled
  awk -v s="$1" -v f="$factor" 'BEGIN { if (f !~ /^[0-9]+(\.[0-9]+)?$/ || f < 1 || f > 100) f = 1; printf "%d", s * 10 * f }'
}

tmp=$(mktemp -d)
started=()
cleanup() {
  for p in "${started[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  "$@" || fail "$what"
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }

# ---------------------------------------------------------------- setup.sh
stubs=$tmp/stubs
mkdir -p "$stubs"
calls=$tmp/calls
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for p in $MISSING_PACKAGES; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
exit "${APT_STATUS:-0}"
EOF
cat >"$stubs/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
cat >"$stubs/npm" <<'EOF'
#!/bin/sh
echo "npm $*" >>"$CALLS"
[ "${NPM_STATUS:-0}" = 0 ] || exit "$NPM_STATUS"
k=.deps/npm/node_modules/kindeditor
mkdir -p "$k" && printf '{\n\t"name" : "kindeditor",\n\t"version" : "4.1.10"\n}\n' >"$k/package.json" && : >"$k/kindeditor-all.js"
EOF
cat >"$stubs/cmake" <<'EOF'
#!/bin/sh
echo "cmake $*" >>"$CALLS"
EOF
chmod +x "$stubs"/*

setup_root=$tmp/setup
kindeditor=$setup_root/.deps/npm/node_modules/kindeditor
mkdir -p "$setup_root/scripts" "$setup_root/build"
cp "$src/scripts/setup.sh" "$setup_root/scripts/"
: >"$setup_root/build/build.ninja"
put_kindeditor() { # put_kindeditor VERSION: the package file spaced as the published one is
  rm -rf "$setup_root/.deps"
  mkdir -p "$kindeditor"
  printf '{\n\t"name" : "kindeditor",\n\t"version" : "%s",\n    "main": "kindeditor-all.js"\n}\n' "$1" >"$kindeditor/package.json"
  : >"$kindeditor/kindeditor-all.js"
}
run_setup() { # run_setup NAME [VAR=VALUE...]: output in $tmp/NAME.out, calls in $calls, status echoed
  local name=$1
  shift
  : >"$calls"
  (cd "$tmp" && env PATH="$stubs:$PATH" CALLS="$calls" MISSING_PACKAGES= "$@" "$setup_root/scripts/setup.sh") \
    >"$tmp/$name.out" 2>&1
  echo $?
}

put_kindeditor 4.1.10
status=$(run_setup ready)
check "setup on a ready machine succeeds (status $status)" [ "$status" = 0 ]
check "setup on a ready machine asks apt nothing" lacks "$calls" "apt-get"
check "setup on a ready machine asks npm nothing" lacks "$calls" "npm"
check "setup on a ready machine builds" contains "$calls" "cmake --build build"

status=$(run_setup missing-package MISSING_PACKAGES="libstb-dev xauth")
check "setup installs a missing package (status $status)" [ "$status" = 0 ]
check "setup installs exactly what is missing" contains "$calls" "apt-get install -y -q --no-install-recommends libstb-dev xauth"
check "setup says what it installs" contains "$tmp/missing-package.out" "libstb-dev xauth"

status=$(run_setup apt-offline MISSING_PACKAGES=libstb-dev APT_STATUS=100)
check "setup stops when apt fails (status $status)" [ "$status" != 0 ]
check "setup names the retry when apt fails" contains "$tmp/apt-offline.out" "then run ./scripts/setup.sh again"
check "setup does not build after apt failed" lacks "$calls" "cmake"

put_kindeditor 4.1.9
status=$(run_setup old-copy NPM_STATUS=1)
check "setup goes on with a usable copy when npm fails (status $status)" [ "$status" = 0 ]
check "setup asked npm for the wanted version" contains "$calls" "kindeditor@4.1.10"
check "setup warns when npm fails" contains "$tmp/old-copy.out" "warning: npm failed"
check "setup builds after the warning" contains "$calls" "cmake --build build"

rm -rf "$setup_root/.deps"
status=$(run_setup no-copy NPM_STATUS=1)
check "setup stops when npm fails without a copy (status $status)" [ "$status" != 0 ]
check "setup names what is missing" contains "$tmp/no-copy.out" "KindEditor 4.1.10 is missing"
check "setup does not build without KindEditor" lacks "$calls" "cmake"

status=$(run_setup fresh)
check "setup installs KindEditor on a fresh clone (status $status)" [ "$status" = 0 ]
check "setup installed KindEditor with npm" contains "$calls" "npm install --prefix .deps/npm"
status=$(run_setup fresh-again)
check "setup recognises the KindEditor it installed" lacks "$calls" "npm"

# ---------------------------------------------------------------- run.sh
root=$tmp/clone
work=$tmp/work
mkdir -p "$root/scripts" "$root/build/server" "$work"
cp "$src/scripts/run.sh" "$root/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/setup.sh"
chmod +x "$root/scripts/setup.sh"
ln -s "$relay" "$root/build/server/quorella-relay"
echo '{"relayPort": 0, "httpPort": 0, "pictureFolder": "pictures"}' >"$work/my.json"

# Starts run.sh in its own process group, like a terminal's foreground job; sets run_pid.
start_run() { # start_run NAME ARGS...
  local name=$1
  shift
  set -m
  (cd "$work" && exec "$root/scripts/run.sh" "$@") >"$tmp/$name.out" 2>&1 &
  run_pid=$!
  set +m
  started+=("$run_pid")
}
wait_for_text() { # wait_for_text FILE TEXT: up to 15 s (scaled)
  for _ in $(seq "$(tenths 15)"); do
    grep -qF -- "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}
relay_port() { grep -o -m1 'WebSocket on [^ ,]*' "$1" | sed 's/.*://'; }
port_closed() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
finish_run() { # finish_run: the status of run.sh, killing it after 15 s (scaled)
  for _ in $(seq "$(tenths 15)"); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$run_pid" 2>/dev/null
  wait "$run_pid"
}

# Relative paths belong to the caller's folder; files the relay makes stay out of the clone.
start_run relay-only --config ./my.json --record ./out.jsonl
check "run.sh keeps the relay running" wait_for_text "$tmp/relay-only.out" "runs until Ctrl+C"
port=$(relay_port "$tmp/relay-only.out")
check "run.sh waits until the relay listens" [ -n "$port" ]
check "run.sh reads --config from the caller's folder" contains "$tmp/relay-only.out" "127.0.0.1:$port"
check "run.sh writes --record into the caller's folder" [ -f "$work/out.jsonl" ]
check "the relay's pictures go to the data folder" [ -d "$root/build/app/relay/pictures" ]
check "the relay's pictures stay out of the caller's folder" [ ! -e "$work/pictures" ]
kill -INT -- -"$run_pid"
finish_run
status=$?
check "Ctrl+C ends run.sh with 130 (status $status)" [ "$status" = 130 ]
check "Ctrl+C stops the relay" port_closed "$port"
left=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name build ! -name scripts)
check "run.sh leaves nothing in the clone outside build/: $left" [ -z "$left" ]

# Port taken: the relay's own message and a failure, not a success.
(cd "$work" && exec "$relay" --config "$work/my.json") >"$tmp/blocker.out" 2>&1 &
blocker=$!
started+=("$blocker")
wait_for_text "$tmp/blocker.out" "WebSocket on"
echo "{\"relayPort\": $(relay_port "$tmp/blocker.out"), \"httpPort\": 0}" >"$work/taken.json"
start_run port-taken --config taken.json
finish_run
status=$?
check "run.sh fails when the port is taken (status $status)" [ "$status" != 0 ]
check "run.sh shows the relay's error" contains "$tmp/port-taken.out" "Address already in use"
kill -TERM "$blocker"
wait "$blocker"

start_run no-config --config ./nowhere.json
finish_run
status=$?
check "run.sh fails on an unreadable configuration (status $status)" [ "$status" != 0 ]
check "run.sh shows the relay's message" contains "$tmp/no-config.out" "cannot read the configuration file $work/nowhere.json"

# With the workbench: it runs in the foreground once the relay listens, and its status is run.sh's.
mkdir -p "$root/build/app"
cat >"$root/build/app/quorella" <<'EOF'
#!/usr/bin/env bash
echo "workbench started"
[ "${1:-}" != --sleep ] || sleep 30
exit 7
EOF
chmod +x "$root/build/app/quorella"
start_run workbench --config ./my.json
finish_run
status=$?
check "run.sh exits with the workbench's status (status $status)" [ "$status" = 7 ]
check "run.sh started the workbench" contains "$tmp/workbench.out" "workbench started"
port=$(relay_port "$tmp/workbench.out")
check "the relay was listening before the workbench started" [ -n "$port" ]
check "the relay stops with the workbench" port_closed "${port:-1}"

sed -i 's/"${1:-}"/"--sleep"/' "$root/build/app/quorella"
start_run workbench-interrupted --config ./my.json
check "the workbench runs" wait_for_text "$tmp/workbench-interrupted.out" "workbench started"
port=$(relay_port "$tmp/workbench-interrupted.out")
kill -INT -- -"$run_pid"
finish_run
status=$?
check "Ctrl+C ends the workbench run with 130 (status $status)" [ "$status" = 130 ]
check "Ctrl+C stops the relay with the workbench" port_closed "${port:-1}"

# ---------------------------------------------------------------- widget_shots
(cd "$tmp" && "$shots" --help >"$tmp/shots-help.out" 2>&1)
status=$?
check "widget_shots --help succeeds (status $status)" [ "$status" = 0 ]
check "widget_shots --help prints its usage" contains "$tmp/shots-help.out" "usage: widget_shots OUTPUT_FOLDER"
check "widget_shots --help makes no folder" [ ! -e "$tmp/--help" ]
(cd "$tmp" && "$shots" -o >"$tmp/shots-dash.out" 2>&1)
status=$?
check "widget_shots refuses a folder starting with - (status $status)" [ "$status" = 2 ]
check "widget_shots makes no folder named like an option" [ ! -e "$tmp/-o" ]

# ---------------------------------------------------------------- README
while read -r folder; do
  check "the README's folder $folder exists" [ -d "$src/$folder" ]
done < <(grep -o '`[a-z_/]*/`' "$src/README.md" | tr -d '`' | grep -vx 'build/' | sort -u)
check "CI runs the README's test command" contains "$src/.ci/run" "exec ./scripts/test.sh"
check "the README gives the test command" contains "$src/README.md" "    ./scripts/test.sh"

# ---------------------------------------------------------------- ARCHITECTURE.md, bench/README.md
# The pages a newcomer reads stay true to the tree: every file or folder they name exists, and the
# architecture page explains every rg_ class the code keeps.
architecture=$src/ARCHITECTURE.md
check "the README links the architecture page" contains "$src/README.md" "(ARCHITECTURE.md)"
check "the README links the benchmarks' page" contains "$src/README.md" "(bench/README.md)"
while read -r path; do
  check "the path $path that a page names exists" [ -e "$src/$path" ]
done < <(grep -oh '`[A-Za-z0-9_./-]*/[A-Za-z0-9_./-]*`' "$architecture" "$src/bench/README.md" | tr -d '`' |
  grep -v '^build/' | sort -u)
while read -r class; do
  check "the architecture page explains $class" contains "$architecture" "\`$class\`"
done < <(find "$src" \( -path "$src/build*" -o -path "$src/.deps" -o -path "$src/.git" -o -path "$src/tests" \) -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 grep -ohE '\brg_[A-Za-z0-9_]+' | sort -u)

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all script checks passed"
