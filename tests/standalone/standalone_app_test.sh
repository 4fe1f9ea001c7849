#!/usr/bin/env bash
# The built application on the tests' X display. With no audio device at all,
# its window says that no device is open. Then on a private JACK server with
# the dummy driver. First start, with no preferences: the window opens with
# the editor at its size, a tone burst played into its JACK inputs comes back
# with each delay line's echo at its time and pitch, and SIGINT quits it
# cleanly, leaving its window position in the preferences. Second start, with
# a device set-up stored that opens four channels each way (more than the
# core's two): the set-up is read and opened, the echoes still come back,
# and the set-up is stored again when it quits.
# Usage: standalone_app_test.sh <Velto executable> <standalone_echo_check>
set -euo pipefail
app=$(realpath "$1")
check=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-app-XXXXXX")
server="velto-app-$$"
jack_pid=""
app_pid=""
stop_pid() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
stop_all() {
  stop_pid "$app_pid"
  app_pid=""
  stop_pid "$jack_pid"
  jack_pid=""
}
trap 'stop_all; rm -rf "$work"' EXIT

export HOME=$work/home
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
mkdir -p "$HOME"
prefs=$HOME/.Harlun/Velto.xml

# A failed check of ours ends the test; a server or start-up failure (status
# 2) lets the phase run once more.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
broken() {
  echo "start-up failure: $*" >&2
  return 2
}

# Waits up to $2 seconds for command $1 to succeed.
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Whether JUCE connected the application's port $1 (it registers a port for
# every channel of the device, and connects only the channels it opened).
connected() {
  jack_lsp -c "Velto:$1" | grep -q '^ '
}

# The application's top-level window, by its title.
window_id() {
  xwininfo -root -tree | awk -v title="\"$1\"" 'index($0, title) { print $1; exit }'
}

start() {
  jackd -r -t 5000 -n "$server" -d dummy -r 48000 -p 256 -C 4 -P 4 >"$work/jackd-$1.log" 2>&1 &
  jack_pid=$!
  timeout 20 jack_wait -w >/dev/null 2>&1 || broken "the JACK dummy server did not start" || return 2
  "$app" >"$work/app-$1.log" 2>&1 &
  app_pid=$!
  wait_for "jack_lsp | grep -q '^Velto:out_2'" 60 || broken "the application's JACK ports did not appear" || return 2
  wait_for "[ -n \"\$(window_id Velto)\" ]" 60 || fail "no window titled Velto"
  # X lists the window from its creation, at a default size, until the
  # application sizes and shows it.
  wait_for "xwininfo -id \"\$(window_id Velto)\" | grep -q IsViewable" 30 || fail "the window titled Velto is never shown"
}

# SIGINT quits the application through its own shutdown, which stores the
# preferences.
quit() {
  kill -INT "$app_pid"
  timeout 30 tail --pid="$app_pid" -f /dev/null || fail "the application did not quit on SIGINT"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "the application exited with status $status"
  stop_pid "$jack_pid"
  jack_pid=""
}

echo_check() {
  local status=0
  "$check" Velto || status=$?
  [ "$status" -ne 1 ] || fail "the echoes did not come back as the program sets them"
  [ "$status" -eq 0 ] || broken "the echo check could not run on JACK"
}

first_start() {
  start first || return 2
  local id geometry width height
  id=$(window_id Velto)
  geometry=$(xwininfo -id "$id")
  width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$geometry")
  echo "window $id at $x,$y: ${width}x${height}"
  # The editor (712 x 572) inside one-pixel borders, under the title bar and
  # the application menu bar.
  [ "$width" -eq 714 ] || fail "window width $width, not 714"
  [ "$height" -gt 600 ] && [ "$height" -lt 660 ] || fail "window height $height"
  # The default devices: JACK, with the two channels each way the core asks for.
  connected in_2 && connected out_2 || fail "the second channels are not open"
  ! connected in_3 && ! connected out_3 || fail "more than two channels are open"
  echo_check || return 2
  quit
}

second_start() {
  start second || return 2
  connected in_4 && connected out_4 || fail "the stored set-up's fourth channels are not open"
  echo_check || return 2
  quit
}

# Runs a phase, and once more after a JACK or start-up failure.
run() {
  local status=0
  "$1" || status=$?
  if [ "$status" -eq 2 ]; then
    stop_all
    echo "== $1 again, after a JACK or start-up failure"
    "$1"
  fi
}

# No JACK server is running yet; on a machine without sound cards (as CI
# machines are) ALSA has no device either.
if [ -n "$(grep -v -s 'no soundcards' /proc/asound/cards)" ]; then
  echo "== (this machine has sound cards: the start with no audio device is left out)"
else
  echo "== with no audio device: the window says so"
  "$app" >"$work/app-no-device.log" 2>&1 &
  app_pid=$!
  wait_for "[ -n \"\$(window_id 'Velto - no audio device is open')\" ]" 60 || fail "no window saying that no device is open"
  quit
  rm -rf "$HOME/.Harlun"
fi

echo "== first start: window, editor, echoes, SIGINT"
run first_start
[ -f "$prefs" ] || fail "no preferences file at $prefs"
grep -q "name=\"WindowX\" val=\"$x\"" "$prefs" || fail "WindowX is not $x"
grep -q "name=\"WindowY\" val=\"$y\"" "$prefs" || fail "WindowY is not $y"
# The default devices were in use: no set-up was chosen, none is stored.
! grep -q 'name="AudioSetup"' "$prefs" || fail "a set-up was stored for the default devices"

echo "== second start: a stored set-up with four channels each way"
setup='<VALUE name="AudioSetup"><DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system" audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceInChans="1111" audioDeviceOutChans="1111"/></VALUE>'
sed -i "s|</PROPERTIES>|$setup</PROPERTIES>|" "$prefs"
run second_start
grep -q 'audioDeviceInChans="1111"' "$prefs" || { cat "$prefs"; fail "the set-up is not stored again"; }
echo "== passed"
