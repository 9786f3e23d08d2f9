#!/usr/bin/env bash
# Signing the Windows build (tools/windows/sign.sh, which `./korvel.sh windows` runs when a certificate is
# given): korvel.exe and a DLL from the zip, signed with a certificate made for this test, pass
# osslsigncode's verification against that certificate; a file changed after signing, an unsigned one and
# a wrong password do not get through. Needs no Wine: the signature is checked the way Windows checks it.
# Usage: test_wine_signing.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
set -euo pipefail
SRC="$(cd "$2" && pwd)"
ZIP="$(realpath "$3")"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed"
command -v openssl >/dev/null || fail "openssl is not installed"
[ -f "$ZIP" ] || fail "no Windows zip at $ZIP"
WORK="$(mktemp -d /tmp/korvel-sign.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# A code-signing certificate of our own, with its key, in PKCS#12 under a password.
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -keyout key.pem -out cert.pem \
  -subj "/CN=Korvel test signer" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" >openssl.log 2>&1 || fail "no certificate: $(cat openssl.log)"
openssl pkcs12 -export -inkey key.pem -in cert.pem -out signer.p12 -passout pass:'test pass "1"' \
  >>openssl.log 2>&1 || fail "no PKCS#12 file: $(cat openssl.log)"

unzip -q "$ZIP" korvel.exe SDL2.dll -d game || fail "korvel.exe and SDL2.dll are not in the zip"
cp game/korvel.exe unsigned.exe

verify() { osslsigncode verify -CAfile cert.pem -in "$1" >"$1.verify" 2>&1; }

KORVEL_SIGN_PKCS12="$WORK/signer.p12" KORVEL_SIGN_PASSWORD='test pass "1"' \
  bash "$SRC/tools/windows/sign.sh" game/korvel.exe game/SDL2.dll || fail "signing failed"
for f in game/korvel.exe game/SDL2.dll; do
  verify "$f" || fail "the signature of $f does not verify: $(cat "$f.verify")"
  grep -q "Signature verification: ok" "$f.verify" || fail "no verified signature in $f: $(cat "$f.verify")"
  grep -q "Korvel test signer" "$f.verify" || fail "$f is not signed by the test's certificate"
done

# What must not verify: the unsigned game, and a signed one changed afterwards.
verify unsigned.exe && fail "an unsigned korvel.exe verified"
cp game/korvel.exe changed.exe
# One byte inside the program's code, far from the signature at the end.
printf 'X' | dd of=changed.exe bs=1 seek=4096 conv=notrunc status=none
verify changed.exe && fail "a korvel.exe changed after signing verified"

# A wrong password stops with the file's name and leaves the file as it was.
cp unsigned.exe wrong.exe
if KORVEL_SIGN_PKCS12="$WORK/signer.p12" KORVEL_SIGN_PASSWORD=wrong \
    bash "$SRC/tools/windows/sign.sh" wrong.exe 2>wrong.err; then
  fail "signing with a wrong password succeeded"
fi
grep -q "wrong.exe could not be signed" wrong.err || fail "the failure does not name the file: $(cat wrong.err)"
cmp -s wrong.exe unsigned.exe || fail "a failed signing changed the file"
echo "PASS"
