#!/bin/sh
# The vorn command's import and snapshots subcommands, and its exit codes.
# Usage: import_command.sh VORN_TOOL FIXTURES_DIR EXAMPLES_DIR
set -u

if [ "$#" -ne 3 ]; then
  echo "usage: $0 VORN_TOOL FIXTURES_DIR EXAMPLES_DIR" >&2
  exit 2
fi
VORN=$1 FIXTURES=$2 EXAMPLES=$3

TMP=$(mktemp -d "${TMPDIR:-/tmp}/vorn_import.XXXXXX") || exit 1
trap 'rm -rf "$TMP"' EXIT HUP INT TERM

failures=0
ok() { echo "ok - $1"; }
not_ok() {
  echo "not ok - $1${2:+: $2}"
  failures=$((failures + 1))
}

# run NAME: runs the rest of the arguments, keeping exit code, stdout, stderr.
run() {
  "$@" >"$TMP/out" 2>"$TMP/err"
  rc=$?
}

# expect_rc NAME WANT: checks the last run's exit code.
expect_rc() {
  if [ "$rc" -eq "$2" ]; then
    ok "$1"
  else
    not_ok "$1" "exit $rc, want $2; stderr: $(head -c 400 "$TMP/err")"
  fi
}

sum() { cksum <"$1" 2>/dev/null; }

DB=$TMP/db
EXAMPLE=$EXAMPLES/example.json

# --- import of the example
run "$VORN" import "$EXAMPLE" --output "$DB"
expect_rc "import of the example succeeds" 0
if [ -s "$DB/design.db" ]; then ok "import writes DIR/design.db"; else not_ok "import writes DIR/design.db"; fi
if grep -qF "$DB/design.db" "$TMP/out"; then
  ok "import prints the database path"
else
  not_ok "import prints the database path" "stdout: $(cat "$TMP/out")"
fi
first=$(sum "$DB/design.db")

run "$VORN" snapshots "$DB"
expect_rc "snapshots of the imported directory" 0
# The tree: snapshots at the margin, their blocks indented below them.
printf 'Rev A\n  block TOP\n  block IO\n  config Default\n  config Alternate\nRev B\n  block TOP\n  config Default\n  config Legacy\n' >"$TMP/want"
if cmp -s "$TMP/want" "$TMP/out"; then
  ok "snapshots prints the snapshot and block tree"
else
  not_ok "snapshots prints the snapshot and block tree" "got: $(cat "$TMP/out")"
fi

run "$VORN" snapshots "$EXAMPLE"
expect_rc "snapshots of the description file" 0
cmp -s "$TMP/want" "$TMP/out" || not_ok "snapshots of the description file gives the same tree"

# --- a second import without --force keeps the first database
touch -t 200001010000 "$DB/design.db"
run "$VORN" import "$EXAMPLE" --output "$DB"
expect_rc "second import without --force fails" 1
if [ "$(sum "$DB/design.db")" = "$first" ] && [ "$(find "$DB/design.db" -newer "$TMP/want")" = "" ]; then
  ok "second import leaves the first database untouched"
else
  not_ok "second import leaves the first database untouched"
fi
if grep -q '^vorn: ' "$TMP/err"; then ok "refused import explains on stderr"; else not_ok "refused import explains on stderr"; fi

run "$VORN" import "$EXAMPLE" --output "$DB" --force
expect_rc "import with --force replaces the database" 0
if [ "$(find "$DB/design.db" -newer "$TMP/want")" != "" ]; then
  ok "import with --force rewrote the file"
else
  not_ok "import with --force rewrote the file"
fi

# --- a description with one bad member deep inside
BAD=$TMP/bad
run "$VORN" import "$FIXTURES/malformed_member.json" --output "$BAD"
expect_rc "import of a malformed description fails" 1
if grep -qF 'snapshots[0].configs[0].pnets[0].enet' "$TMP/err"; then
  ok "the error names the offending member"
else
  not_ok "the error names the offending member" "stderr: $(cat "$TMP/err")"
fi
if grep -qF 'malformed_member.json' "$TMP/err"; then
  ok "the error names the file"
else
  not_ok "the error names the file" "stderr: $(cat "$TMP/err")"
fi
if [ -z "$(ls -A "$BAD" 2>/dev/null)" ]; then
  ok "failed import leaves no file behind"
else
  not_ok "failed import leaves no file behind" "found: $(ls -A "$BAD")"
fi

run "$VORN" import "$TMP/missing.json" --output "$BAD"
expect_rc "import of a missing file fails" 1

# --- usage errors and help (NAME|WANT|ARGS...)
while IFS='|' read -r name want args; do
  # shellcheck disable=SC2086 # the arguments split on purpose
  run "$VORN" $args
  expect_rc "$name" "$want"
done <<'CASES'
no subcommand is a usage error|2|
unknown subcommand is a usage error|2|frobnicate
unknown option is a usage error|2|--no-such-option
unknown import option is a usage error|2|import x.json --output d --no-such-option
import without --output is a usage error|2|import x.json
import without a description is a usage error|2|import --output d
snapshots without a path is a usage error|2|snapshots
--help succeeds|0|--help
import --help succeeds|0|import --help
snapshots --help succeeds|0|snapshots --help
CASES

run "$VORN"
if grep -q 'import' "$TMP/out" "$TMP/err"; then ok "no subcommand prints the help"; else not_ok "no subcommand prints the help"; fi

# --- designs that cannot be opened
run "$VORN" snapshots "$TMP/no/such/design"
expect_rc "snapshots on a missing path fails" 1
if grep -qF "vorn: cannot open design $TMP/no/such/design" "$TMP/err" && [ "$(wc -l <"$TMP/err")" -eq 1 ]; then
  ok "snapshots on a missing path says so in one line"
else
  not_ok "snapshots on a missing path says so in one line" "stderr: $(cat "$TMP/err")"
fi
run "$VORN" snapshots "$FIXTURES/malformed_member.json"
expect_rc "snapshots on a malformed description fails" 1

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
exit 0
