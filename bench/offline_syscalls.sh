#!/usr/bin/env bash
# System calls of an offline level frame: a headless game paced to 60 frames a
# second goes from the menu (which connects to the embedded relay server) into
# the canyon level, and strace counts its calls over a window of the level.
# Prints the network calls and all calls per frame.
#   bench/offline_syscalls.sh [GAME] [OTHER_GAME...]   (default build/app/game)
set -euo pipefail
window=${MEASURE_SECONDS:-5}
games=("$@")
[ ${#games[@]} -eq 0 ] && games=(build/app/game)
script=$(mktemp)
printf 'wait 3\nload-scene Map_Canyon\nwait %s\nquit\n' $((window + 8)) >"$script"
for game in "${games[@]}"; do
  data=$(mktemp -d)
  "$game" --headless --realtime --data-dir "$data" --script "$script" >/dev/null 2>&1 &
  pid=$!
  sleep 6  # the menu, its connection, the level load
  out=$(mktemp)
  timeout -s INT "$window" strace -f -c -o "$out" -p "$pid" >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
  frames=$((window * 60))
  awk -v g="$game" -v f="$frames" '
    /^[ ]*[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ {
      name = $NF; calls = $4
      if (name == "total") next
      total += calls
      if (name ~ /^(recvmsg|sendmsg|recvfrom|sendto|poll|select|ppoll|pselect6|epoll_wait)$/) net += calls
    }
    END { printf "%-45s %6.2f network calls a frame, %6.2f calls a frame (%d frames)\n", g, net / f, total / f, f }' "$out"
  [ -n "${KEEP_STRACE:-}" ] && cat "$out"
  rm -rf "$data" "$out"
done
rm -f "$script"
