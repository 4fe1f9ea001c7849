#!/usr/bin/env bash
# Ardour as an independent host of the built plug-in: its scanner must report
# the plug-in's info record, and its headless Lua session (ardour7-lua), on a
# private JACK server with the dummy driver, must pass a signal through the
# plug-in and get its state back from a saved session.
# Usage: ardour_host_test.sh <plugin.so>
set -euo pipefail
plugin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
ardour_libs=/usr/lib/ardour7

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-ardour-XXXXXX")
server="velto-test-$$"
jack_pid=""
stop_jack() {
  if [ -n "$jack_pid" ]; then
    kill "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
    jack_pid=""
  fi
}
trap 'stop_jack; rm -rf "$work"' EXIT

export HOME=$work/home
mkdir -p "$HOME" "$work/plugins"
cp "$plugin" "$work/plugins/Velto.so"
# A plug-in scanned within the second it was copied counts as stale.
sleep 1.2

echo "== scanner"
LD_LIBRARY_PATH=$ardour_libs "$ardour_libs/ardour-vst-scanner" "$work/plugins/Velto.so"
record=$(cat "$HOME"/.cache/ardour7/vst/*.v2i 2>/dev/null | grep '<VST2Info' || true)
echo "$record"
# The unique id is the four characters "Qzpt", first in the high byte.
id=$(printf '%s' Qzpt | od -An -tu1 | awk '{print (($1 * 256 + $2) * 256 + $3) * 256 + $4}')
for expected in "id=\"$id\"" 'name="Velto"' 'creator="Harlun"' 'category="Effect"' \
                'n_inputs="2"' 'n_outputs="2"' 'n_midi_inputs="1"' 'n_midi_outputs="0"' \
                'is_instrument="0"' 'can_process_replace="1"' 'has_editor="1"'; do
  if [[ "$record" != *"$expected"* ]]; then
    echo "FAIL: the scanner's record lacks $expected" >&2
    exit 1
  fi
done

echo "== scanner, over preferences that do not read"
# The scanner has the display the tests run on and no message loop: what the
# plug-in says while it is made goes to standard error, no window is made, and
# the scanner still lists it.
scan_home=$work/scan-home
mkdir -p "$scan_home/.Harlun"
printf '<PROPERTIES><VALUE name="x"' >"$scan_home/.Harlun/Velto.xml"
HOME=$scan_home LD_LIBRARY_PATH=$ardour_libs "$ardour_libs/ardour-vst-scanner" "$work/plugins/Velto.so" \
  2>"$work/scan.err" || { cat "$work/scan.err" >&2; echo "FAIL: the scanner ended with an error" >&2; exit 1; }
cat "$work/scan.err"
if ! grep -q '<VST2Info' "$scan_home"/.cache/ardour7/vst/*.v2i 2>/dev/null; then
  echo "FAIL: the scanner lists no plug-in over preferences that do not read" >&2
  exit 1
fi
if ! grep -q '^Velto: Velto could not read its preferences file' "$work/scan.err"; then
  echo "FAIL: the set-aside preferences were not reported on standard error" >&2
  exit 1
fi

# Runs one phase of the Lua session on a fresh JACK server; the log goes to
# $work/<phase>.log.
run_phase() {
  local phase=$1 log=$work/$1.log
  jackd -r -t 5000 -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd-$phase.log" 2>&1 &
  jack_pid=$!
  if ! jack_wait -s "$server" -w -t 10 >/dev/null 2>&1; then
    echo "VELTO-NOSTART the JACK server did not start" >"$log"
    stop_jack
    cat "$log" "$work/jackd-$phase.log"
    return 1
  fi
  local status=0
  JACK_DEFAULT_SERVER=$server LXVST_PATH=$work/plugins VELTO_PHASE=$phase VELTO_SESSION=$work/session \
    timeout 120 ardour7-lua "$here/ardour_session.lua" >"$log" 2>&1 || status=$?
  stop_jack
  cat "$log"
  grep -q "^VELTO-OK $phase" "$log" || return 1
  return $status
}

# About one start in fifteen of the Lua session fails on a JACK callback
# error: a phase that failed before its checks ran (no server, no session, a
# crash) runs once more. A failed check is never retried.
run_with_retry() {
  local phase=$1
  echo "== ardour7-lua: $phase"
  run_phase "$phase" && return 0
  if grep -q '^VELTO-FAIL' "$work/$phase.log"; then
    return 1
  fi
  echo "== ardour7-lua: $phase again, after a JACK or session start failure"
  [ "$phase" = create ] && rm -rf "$work/session"
  run_phase "$phase"
}

run_with_retry create
run_with_retry reload
echo "== passed"
