#!/usr/bin/env bash
# Signing the Windows build (tools/windows/sign.sh, which `./korvel.sh windows` runs when a certificate is
# given): korvel.exe and a DLL from the zip, signed with a certificate made for this test, pass
# osslsigncode's verification against that certificate; a file changed after signing, an unsigned one and
# a wrong password do not get through. The same with the key on a token through PKCS#11 (SoftHSM stands
# in for the hardware token), and a wrong PIN fails. Needs no Wine: the signature is checked the way
# Windows checks it.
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

top="$(unzip -Z1 "$ZIP" | awk -F/ 'NR == 1 { print $1 }')"  # awk reads it all: no broken pipe
unzip -q -j "$ZIP" "$top/korvel.exe" "$top/SDL2.dll" -d game || fail "korvel.exe and SDL2.dll are not in the zip"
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

# The key on a token: SoftHSM's token in a folder of this test, the key written to it, the certificate
# beside as a file; signing through the PKCS#11 module, then the same verification.
module=/usr/lib/softhsm/libsofthsm2.so
engine=/usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so
[ -f "$module" ] || fail "SoftHSM's PKCS#11 module is not installed (apt-get install softhsm2)"
[ -f "$engine" ] || fail "OpenSSL's PKCS#11 engine is not installed (apt-get install libengine-pkcs11-openssl)"
command -v pkcs11-tool >/dev/null || fail "pkcs11-tool is not installed (apt-get install opensc)"
export SOFTHSM2_CONF="$WORK/softhsm2.conf"
mkdir -p tokens
printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\n' "$WORK" >"$SOFTHSM2_CONF"
softhsm2-util --init-token --free --label korvel-test --pin 123456 --so-pin 654321 >token.log 2>&1 ||
  fail "no token: $(cat token.log)"
openssl pkcs8 -topk8 -nocrypt -in key.pem -outform DER -out key.der >>token.log 2>&1 || fail "no key: $(cat token.log)"
pkcs11-tool --module "$module" --token-label korvel-test --login --pin 123456 --write-object key.der \
  --type privkey --id 01 --label signer >>token.log 2>&1 || fail "the key did not go onto the token: $(cat token.log)"
token_key='pkcs11:token=korvel-test;object=signer;type=private'
mkdir token
cp unsigned.exe token/korvel.exe
KORVEL_SIGN_PKCS11_MODULE="$module" KORVEL_SIGN_PKCS11_ENGINE="$engine" KORVEL_SIGN_PKCS11_KEY="$token_key" \
  KORVEL_SIGN_CERT="$WORK/cert.pem" KORVEL_SIGN_PASSWORD=123456 \
  bash "$SRC/tools/windows/sign.sh" token/korvel.exe || fail "signing with the key on the token failed"
verify token/korvel.exe || fail "the token's signature does not verify: $(cat token/korvel.exe.verify)"
grep -q "Korvel test signer" token/korvel.exe.verify || fail "token/korvel.exe is not signed by the token's key"
cp unsigned.exe token/wrong.exe
if KORVEL_SIGN_PKCS11_MODULE="$module" KORVEL_SIGN_PKCS11_ENGINE="$engine" KORVEL_SIGN_PKCS11_KEY="$token_key" \
    KORVEL_SIGN_CERT="$WORK/cert.pem" KORVEL_SIGN_PASSWORD=000000 \
    bash "$SRC/tools/windows/sign.sh" token/wrong.exe 2>token/wrong.err; then
  fail "signing with a wrong PIN succeeded"
fi
cmp -s token/wrong.exe unsigned.exe || fail "a failed signing on the token changed the file"
echo "PASS"
