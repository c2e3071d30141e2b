#!/usr/bin/env bash
# .ci/run and scripts/setup pick one compiler cache: with CCACHE_DIR unset,
# both use the same folder under the home folder; a CCACHE_DIR that is set is
# kept by both. The scripts run for real in a copy of the checkout's scripts,
# with cmake, ctest, ccache and the CRFsuite fetch replaced by stubs that
# record the cache folder they were given.
set -euo pipefail
src=${1:?usage: ci_compiler_cache_test.sh <checkout>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree/.ci" "$tree/scripts" "$tree/build" "$tree/build-sanitize" "$work/stubs" "$work/home"
cp "$src/.ci/run" "$tree/.ci/run"
for f in setup test ccache-env; do
  [ -e "$src/scripts/$f" ] && cp "$src/scripts/$f" "$tree/scripts/$f"
done
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/fetch-crfsuite"
# cmake records the cache folder once per configure step.
cat > "$work/stubs/cmake" <<'STUB'
#!/bin/sh
case "$*" in *--build*) ;; *) echo "$CCACHE_DIR" >> "$RECORD" ;; esac
exit 0
STUB
printf '#!/bin/sh\nexit 0\n' > "$work/stubs/ctest"
printf '#!/bin/sh\nexit 0\n' > "$work/stubs/ccache"
chmod +x "$tree/.ci/run" "$tree/scripts/"* "$work/stubs/"*

# Prints the distinct cache folders one command handed to cmake.
folders() {
  local record=$work/record
  : > "$record"
  env -u CCACHE_DIR -u CCACHE_BASEDIR -u TALVEX_BUILD_DIR -u TALVEX_SANITIZE_BUILD_DIR HOME="$work/home" PATH="$work/stubs:$PATH" \
    TALVEX_SKIP_APT=1 RECORD="$record" "$@" > "$work/out" 2>&1 || {
    echo "FAIL: $* exited with an error:"; cat "$work/out"; exit 1; }
  sort -u "$record"
}

fail=0
expect() { # what, got, wanted
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', wanted '$3'"; fail=1
  else
    echo "ok: $1"
  fi
}

wanted=$work/home/.cache/talvex-ccache
expect "scripts/setup, CCACHE_DIR unset" "$(folders "$tree/scripts/setup")" "$wanted"
expect ".ci/run, CCACHE_DIR unset (both trees)" "$(folders bash "$tree/.ci/run")" "$wanted"
expect "scripts/setup, CCACHE_DIR set" \
  "$(folders env CCACHE_DIR="$work/own" "$tree/scripts/setup")" "$work/own"
expect ".ci/run, CCACHE_DIR set" \
  "$(folders env CCACHE_DIR="$work/own" bash "$tree/.ci/run")" "$work/own"
exit $fail
