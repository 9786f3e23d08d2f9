#!/usr/bin/env bash
# Signs Windows programs and libraries in place with Authenticode (Debian's osslsigncode), SHA-256, with a
# key in a PKCS#12 file or on a hardware token or HSM through PKCS#11:
#
#   KORVEL_SIGN_PKCS12=cert.p12 KORVEL_SIGN_PASSWORD=... tools/windows/sign.sh FILE...
#   KORVEL_SIGN_PKCS11_MODULE=/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so \
#     KORVEL_SIGN_PKCS11_KEY='pkcs11:token=...;object=...' KORVEL_SIGN_CERT=chain.pem \
#     KORVEL_SIGN_PASSWORD=PIN tools/windows/sign.sh FILE...
#
# KORVEL_SIGN_PKCS12 is the certificate with its private key (PKCS#12); KORVEL_SIGN_PASSWORD its password,
# or the token's PIN (handed over on a pipe, never on a command line). Publicly trusted code-signing keys
# live on a token or HSM (required since 2023), which a PKCS#12 file cannot stand for: then
# KORVEL_SIGN_PKCS11_MODULE is the token's PKCS#11 module, KORVEL_SIGN_PKCS11_KEY the key's PKCS#11 URI
# (or id), and the certificate chain either a file (KORVEL_SIGN_CERT, PEM or DER) or an object on the token
# (KORVEL_SIGN_PKCS11_CERT); KORVEL_SIGN_PKCS11_ENGINE names OpenSSL's PKCS#11 engine where osslsigncode
# does not find it by itself (Debian's libengine-pkcs11-openssl:
# /usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so). KORVEL_SIGN_TIMESTAMP_URL, when set, is a timestamping
# server (RFC 3161), so that the signature stays valid after the certificate expires. Each file is signed
# into a copy first and replaces the file only once signed. A failure stops with the file's name.
set -euo pipefail
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is not installed (apt-get install osslsigncode)" >&2; exit 1; }
key=()
if [ -n "${KORVEL_SIGN_PKCS11_MODULE:-}" ]; then
  [ -f "$KORVEL_SIGN_PKCS11_MODULE" ] || { echo "sign: no PKCS#11 module at $KORVEL_SIGN_PKCS11_MODULE" >&2; exit 1; }
  : "${KORVEL_SIGN_PKCS11_KEY:?the key on the token (its PKCS#11 URI or id)}"
  [ -n "${KORVEL_SIGN_PKCS11_ENGINE:-}" ] && key+=(-pkcs11engine "$KORVEL_SIGN_PKCS11_ENGINE")
  key+=(-pkcs11module "$KORVEL_SIGN_PKCS11_MODULE")
  if [ -n "${KORVEL_SIGN_CERT:-}" ]; then
    [ -f "$KORVEL_SIGN_CERT" ] || { echo "sign: no certificate at $KORVEL_SIGN_CERT" >&2; exit 1; }
    key+=(-certs "$KORVEL_SIGN_CERT")
  elif [ -n "${KORVEL_SIGN_PKCS11_CERT:-}" ]; then
    key+=(-pkcs11cert "$KORVEL_SIGN_PKCS11_CERT")
  else
    echo "sign: with a PKCS#11 key, give its certificate: KORVEL_SIGN_CERT (a file) or KORVEL_SIGN_PKCS11_CERT" >&2
    exit 1
  fi
  key+=(-key "$KORVEL_SIGN_PKCS11_KEY")
  what="the key on the token ($KORVEL_SIGN_PKCS11_KEY)"
else
  : "${KORVEL_SIGN_PKCS12:?the certificate to sign with (PKCS#12), or a PKCS#11 module (KORVEL_SIGN_PKCS11_MODULE)}"
  [ -f "$KORVEL_SIGN_PKCS12" ] || { echo "sign: no certificate at $KORVEL_SIGN_PKCS12" >&2; exit 1; }
  key+=(-pkcs12 "$KORVEL_SIGN_PKCS12")
  what="$KORVEL_SIGN_PKCS12"
fi
timestamp=()
[ -n "${KORVEL_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$KORVEL_SIGN_TIMESTAMP_URL")
for f in "$@"; do
  rm -f "$f.signed"
  if ! printf '%s' "${KORVEL_SIGN_PASSWORD:-}" | osslsigncode sign "${key[@]}" -readpass - \
      -h sha256 -n "Korvel" "${timestamp[@]}" -in "$f" -out "$f.signed" >"$f.sign.log" 2>&1; then
    cat "$f.sign.log" >&2
    rm -f "$f.signed" "$f.sign.log"
    echo "sign: $f could not be signed with $what" >&2
    exit 1
  fi
  rm -f "$f.sign.log"
  mv "$f.signed" "$f"
done
