#!/usr/bin/env bash
# A packaged build that names an update server must carry a valid release key: configuring one without
# it stops with a message that says what to set; with a valid key it configures.
#
#   tests/update/packaged_key_check.sh SOURCE_DIR
set -uo pipefail
src="${1:?source folder}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

configure() {  # configure NAME [cmake options...]: the output in $work/NAME.log, the status returned
  local name="$1"
  shift
  cmake -S "$src" -B "$work/$name" -G Ninja -DKORVEL_PACKAGED=ON -DKORVEL_BUILD_TESTS=OFF \
    -DKORVEL_CONFIG_SECRET_V2=packaged-test-secret-v2x -DKORVEL_CONFIG_SECRET_V1=packaged-test-secret-v1.0x \
    -DKORVEL_UPDATE_HOST=updates.example.org "$@" >"$work/$name.log" 2>&1
}

failed=0
for bad in "" "nBFEa4mofRFp0wOHHqThBAzTLa9ytGUc9efrVaEPCJ8" "-----BEGIN PUBLIC KEY-----" \
           "nBFEa4mofRFp0wOHHqThBAzTLa9ytGUc9efrVaEPCJ8=AAAA"; do
  if configure bad -DKORVEL_UPDATE_PUBKEY="$bad"; then
    echo "FAIL: a packaged build with the key '$bad' configured" >&2
    failed=1
  elif ! grep -q "KORVEL_UPDATE_PUBKEY" "$work/bad.log"; then
    echo "FAIL: the refusal for the key '$bad' does not say what to set:" >&2
    cat "$work/bad.log" >&2
    failed=1
  fi
  rm -rf "$work/bad"
done

if ! configure good -DKORVEL_UPDATE_PUBKEY="nBFEa4mofRFp0wOHHqThBAzTLa9ytGUc9efrVaEPCJ8="; then
  echo "FAIL: a packaged build with a valid key did not configure:" >&2
  cat "$work/good.log" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
