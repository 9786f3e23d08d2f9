#!/usr/bin/env bash
# Signs Windows programs and libraries in place with Authenticode (Debian's osslsigncode), SHA-256:
#
#   KORVEL_SIGN_PKCS12=cert.p12 KORVEL_SIGN_PASSWORD=... tools/windows/sign.sh FILE...
#
# KORVEL_SIGN_PKCS12 is the certificate with its private key (PKCS#12); KORVEL_SIGN_PASSWORD its password
# (handed over on a pipe, never on a command line); KORVEL_SIGN_TIMESTAMP_URL, when set, a timestamping
# server (RFC 3161), so that the signature stays valid after the certificate expires. Each file is signed
# into a copy first and replaces the file only once signed. A failure stops with the file's name.
set -euo pipefail
: "${KORVEL_SIGN_PKCS12:?the certificate to sign with (PKCS#12)}"
[ -f "$KORVEL_SIGN_PKCS12" ] || { echo "sign: no certificate at $KORVEL_SIGN_PKCS12" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is not installed (apt-get install osslsigncode)" >&2; exit 1; }
timestamp=()
[ -n "${KORVEL_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$KORVEL_SIGN_TIMESTAMP_URL")
for f in "$@"; do
  rm -f "$f.signed"
  if ! printf '%s' "${KORVEL_SIGN_PASSWORD:-}" | osslsigncode sign -pkcs12 "$KORVEL_SIGN_PKCS12" -readpass - \
      -h sha256 -n "Korvel" "${timestamp[@]}" -in "$f" -out "$f.signed" >"$f.sign.log" 2>&1; then
    cat "$f.sign.log" >&2
    rm -f "$f.signed" "$f.sign.log"
    echo "sign: $f could not be signed" >&2
    exit 1
  fi
  rm -f "$f.sign.log"
  mv "$f.signed" "$f"
done
