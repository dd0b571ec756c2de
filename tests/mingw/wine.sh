#!/bin/sh
# Runs a Windows program under Wine, quiet, in the build's own Wine prefix
# (VORN_WINEPREFIX, else WINEPREFIX, else ~/.wine-vorn). The first use makes
# the prefix. Windows need an X display: run.sh gives one with xvfb-run.
WINEPREFIX=${VORN_WINEPREFIX:-${WINEPREFIX:-$HOME/.wine-vorn}}
# Quiet, but for the one class of error that tells a start Wine could not
# make (below).
WINEDEBUG=${WINEDEBUG:--all,err+virtual}
# Headless: messages go to stderr, not to boxes that would wait for a click.
VORN_MESSAGE_BOXES=${VORN_MESSAGE_BOXES:-0}
# No Mono or Gecko installer prompts, no desktop integration.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES VORN_MESSAGE_BOXES
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Wine needs fixed addresses (its shared user data at 0x7ffe0000); with the
# address space laid out at random, now and then something else is there
# first and the program never starts ("failed to map the shared user
# data"). Where the system lets a process turn that off, it is turned off.
norandom=""
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom="setarch $(uname -m) -R"; fi
# A run that Wine itself spoilt, not the program, is run again, up to twice:
# a start Wine could not make, or a client that lost its server connection
# as the program exited ("wine client error:…: write: Bad file descriptor").
# The program's stderr is held in a file to tell, then given.
log=$(mktemp "${TMPDIR:-/tmp}/vorn-wine.XXXXXX") || exec $norandom wine "$@"
trap 'rm -f "$log"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
attempt=1
while :; do
  $norandom wine "$@" 2>"$log"
  status=$?
  [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] || break
  why=$(grep -m 1 -e '^wine client error:' -e 'failed to map the shared user data' "$log") || break
  echo "wine.sh: Wine could not run the program through (exit $status: $why); running it again" >&2
  attempt=$((attempt + 1))
done
cat "$log" >&2
exit "$status"
