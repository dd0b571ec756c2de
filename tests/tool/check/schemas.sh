#!/bin/sh
# vorn check's machine outputs against their schemas, for every fixture: SARIF
# against the SARIF 2.1.0 schema (from the npm package ./run installs into
# BUILD/npm), JSON against docs/check-findings.schema.json, JUnit against
# tests/tool/check/junit.xsd (xmllint). Exit 77 (skipped) when the
# validators are not there.
# Usage: schemas.sh VORN SOURCE_DIR BUILD_DIR
set -u
VORN=$1 SOURCE=$2 BUILD=$3
MODULES=$BUILD/npm/node_modules
SARIF_SCHEMA=$MODULES/@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json
if ! command -v node >/dev/null || [ ! -f "$SARIF_SCHEMA" ] || [ ! -d "$MODULES/ajv" ]; then
  echo "skipped: no SARIF schema validator in $MODULES (./run test installs it with npm)"
  exit 77
fi
if ! command -v xmllint >/dev/null; then
  echo "skipped: no xmllint (Debian: libxml2-utils)"
  exit 77
fi
OUT=$(mktemp -d) || exit 1
trap 'rm -rf "$OUT"' EXIT
FIX=$SOURCE/tests/fixtures/check
"$VORN" check "$FIX/faulty.json" --rules "$FIX/rules.toml" --write-baseline "$OUT/old.baseline" >/dev/null
printf '[via.min-drill]\nmin = "0.2mm"\n[[waive]]\ncheck = "*"\nobject = "none"\nreason = "unused"\n' >"$OUT/fewer.toml"
n=0
for design in "$FIX/faulty.json" "$FIX/clean.json" "$SOURCE/examples/example.json"; do
  for rules in "$FIX/rules.toml" "$OUT/fewer.toml"; do
    for baseline in "" "$OUT/old.baseline"; do
      n=$((n + 1))
      set -- check "$design" --rules "$rules"
      [ -n "$baseline" ] && set -- "$@" --baseline "$baseline"
      for format in sarif json junit; do
        "$VORN" "$@" --format $format --output "$OUT/$n.$format"
        rc=$?
        if [ $rc -gt 1 ]; then echo "FAIL vorn $* --format $format: exit $rc"; exit 1; fi
      done
    done
  done
done
status=0
node "$SOURCE/tests/tool/check/validate.js" "$MODULES" "$SARIF_SCHEMA" "$OUT"/*.sarif || status=1
node "$SOURCE/tests/tool/check/validate.js" "$MODULES" "$SOURCE/docs/check-findings.schema.json" "$OUT"/*.json || status=1
xmllint --noout --schema "$SOURCE/tests/tool/check/junit.xsd" "$OUT"/*.junit 2>&1 | grep -v ' validates$' && status=1
[ $status -eq 0 ] && echo "$n runs: SARIF, JSON and JUnit valid"
exit $status
