#!/usr/bin/env bash
# Processor use of the capped game window beside an empty capped window, in
# one run: each program runs on a private Xvfb screen, settles, and its
# process's CPU time (all threads, /proc/PID/stat) is read over a window of
# seconds. Prints cores in use (1.0 = one core busy all the time).
#   bench/window_cpu.sh [BUILD_DIR] [-- extra runs: NAME=COMMAND ...]
# OLD_GAME=path/to/game adds the same menu run of another build (the "before").
set -euo pipefail
build=${1:-build}
settle=${SETTLE_SECONDS:-5}
window=${MEASURE_SECONDS:-5}
tick=$(getconf CLK_TCK)

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>/tmp/window_cpu.$$ 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f /tmp/window_cpu.$$' EXIT
for _ in $(seq 50); do [ -s /tmp/window_cpu.$$ ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 /tmp/window_cpu.$$)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME COMMAND...: cores used by the command after it settled.
measure() {
  local name=$1
  shift
  local data
  data=$(mktemp -d)
  "$@" --data-dir "$data" >/dev/null 2>&1 &
  local pid=$!
  sleep "$settle"
  local t0 c0 t1 c1
  t0=$(date +%s.%N); c0=$(cpu_ticks $pid)
  sleep "$window"
  t1=$(date +%s.%N); c1=$(cpu_ticks $pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$data"
  awk -v n="$name" -v c=$((c1 - c0)) -v hz="$tick" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%-40s %5.2f cores\n", n, c / hz / (t1 - t0) }'
}

measure "empty 4x MSAA window, 60 fps" sh -c "exec $build/bench/empty_window" 
measure "game, idle menu (1280x720, 4x MSAA)" "$build/app/game"
if [ -n "${OLD_GAME:-}" ]; then measure "game before, idle menu" "$OLD_GAME"; fi
