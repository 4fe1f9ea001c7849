#!/usr/bin/env bash
# What the standalone application costs while it sits idle: its window open
# on a private Xvfb server, no audio device (no JACK server, a fresh home
# folder with no stored set-up) and nothing playing. After a settling time it
# reads the process's own CPU time (user + system, from /proc) over the
# measured seconds and prints it as a percentage of one core, with each
# thread's share and how often it woke (voluntary context switches: the
# thread slept and something woke it).
# Usage: scripts/idle-cost.sh [--seconds N] [--settle N] [<Velto executable>]
# The executable defaults to build/release/bin/Velto.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
settle=8
app=build/release/bin/Velto
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) app=$1; shift ;;
  esac
done
[ -x "$app" ] || { echo "no executable at $app (build it first)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-idle-XXXXXX")
xvfb_pid=""
app_pid=""
stop_pid() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
trap 'stop_pid "$app_pid"; stop_pid "$xvfb_pid"; rm -rf "$work"' EXIT

# A display number no other server holds.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

mkdir -p "$work/home"
HOME=$work/home DISPLAY=":$display" JACK_DEFAULT_SERVER="velto-idle-none-$$" JACK_NO_START_SERVER=1 \
  "$app" >"$work/app.log" 2>&1 &
app_pid=$!
sleep "$settle"
kill -0 "$app_pid" 2>/dev/null || { echo "the application quit early:" >&2; cat "$work/app.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
# Per thread: id, name, CPU ticks (user + system), wake-ups.
snapshot() {
  for task in /proc/"$app_pid"/task/*; do
    local id=${task##*/}
    local name
    name=$(tr ' ' '_' <"$task/comm" 2>/dev/null) || continue
    # Fields after the parenthesised name: utime and stime are the 12th and
    # 13th of them.
    local cpu
    cpu=$(sed 's/.*) //' "$task/stat" 2>/dev/null | awk '{ print $12 + $13 }') || continue
    local switches
    switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" 2>/dev/null) || continue
    echo "$id $name $cpu $switches"
  done
}
snapshot >"$work/before"
sleep "$seconds"
snapshot >"$work/after"

echo "Idle cost of $app over $seconds s (window open under Xvfb, no audio device):"
awk -v ticks="$ticks" -v seconds="$seconds" '
  NR == FNR { cpu[$1] = $3; sw[$1] = $4; next }
  ($1 in cpu) {
    dcpu = $3 - cpu[$1]; dsw = $4 - sw[$1]
    total += dcpu; wakes += dsw
    printf "  thread %-16s %6.2f %% of a core, %7.1f wake-ups/s\n", $2, 100 * dcpu / ticks / seconds, dsw / seconds
  }
  END { printf "process: %.2f %% of a core, %.1f wake-ups/s\n", 100 * total / ticks / seconds, wakes / seconds }
' "$work/before" "$work/after"
