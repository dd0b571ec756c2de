#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (the fuzz preset) and runs
# each for SECONDS, starting from seeds made from the fixtures. A crash, a
# leak, a timeout or running out of memory fails the run; the input that did
# it is kept under BUILD/artifacts/TARGET/ — copy it to fuzz/regressions/TARGET/
# once the bug is fixed, where the replay tests run it from then on.
# Usage: fuzz/run.sh SECONDS [TARGET...]
#   VORN_FUZZ_BUILD  build directory (default build/fuzz)
set -eu
cd "$(dirname "$0")/.."

if [ "$#" -lt 1 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
SECONDS_EACH=$1
shift
BUILD=${VORN_FUZZ_BUILD:-build/fuzz}

cmake --preset fuzz -B "$BUILD" >/dev/null
mkdir -p "$BUILD"
# The build's output is kept, and shown when the build fails.
if ! cmake --build "$BUILD" >"$BUILD/build.log" 2>&1; then
  cat "$BUILD/build.log" >&2
  echo "fuzz: the build failed (log: $BUILD/build.log)" >&2
  exit 1
fi

# Leaks are reported when each input is done, and fail the run like a crash.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

sh fuzz/seed.sh "$BUILD/bin/vorn" "$PWD" "$BUILD/seeds" >/dev/null
# Every member name the fixtures use, as a dictionary for the JSON target.
cat tests/fixtures/*.json examples/example.json | grep -o '"[A-Za-z_][A-Za-z0-9_]*"' | sort -u >"$BUILD/seeds/description.dict"

if [ "$#" -eq 0 ]; then
  set -- $(cd "$BUILD/fuzz" && ls fuzz_* | sed 's/^fuzz_//')
fi

failed=""
for t in "$@"; do
  exe=$BUILD/fuzz/fuzz_$t
  if [ ! -x "$exe" ]; then
    echo "fuzz: no target $t" >&2
    failed="$failed $t"
    continue
  fi
  corpus=$BUILD/corpus/$t
  artifacts=$BUILD/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  dict=""
  [ "$t" = description ] && dict=-dict=$BUILD/seeds/description.dict
  inputs="$corpus $BUILD/seeds/$t"
  [ -d "fuzz/regressions/$t" ] && inputs="$inputs fuzz/regressions/$t"
  echo "fuzz: $t for ${SECONDS_EACH}s"
  # shellcheck disable=SC2086
  if "$exe" $dict -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" $inputs >"$BUILD/fuzz_$t.log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^Done" "$BUILD/fuzz_$t.log" | tr '\n' ' '
    echo
  else
    tail -n 40 "$BUILD/fuzz_$t.log" >&2
    echo "fuzz: $t FAILED; input kept in $artifacts" >&2
    failed="$failed $t"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
echo "fuzz: every target ran ${SECONDS_EACH}s without a finding"
