#!/usr/bin/env bash
# Release signing for the self-update: the game runs a downloaded build only when the update server's
# korvel.exe.sig is a valid Ed25519 signature, under the key built into the game, of the version text
# the server offers (the first line of kv_version.txt), one line feed, then the bytes of korvel.exe.
# A build published under the wrong version is therefore refused by every game.
#
#   tools/sign_release.sh keygen KEY.pem       make a private key (keep it off the server) and print the
#                                              public key to build the game with (-DKORVEL_UPDATE_PUBKEY=...)
#   tools/sign_release.sh pubkey KEY.pem       print the public key of an existing private key
#   tools/sign_release.sh sign KEY.pem VERSION_FILE FILE [SIG]
#                                              write the detached signature (64 raw bytes) of the version
#                                              on VERSION_FILE's first line and FILE to SIG, FILE.sig by
#                                              default, and check it
#
# The public key is printed as base64 of its 32 raw bytes, the form the game's build setting takes.
# VERSION_FILE is the kv_version.txt to publish; it must be plain ASCII text, so that the version read
# here is exactly the one every game reads.
set -euo pipefail

usage() {
  sed -n '2,17p' "$0" >&2
  exit 2
}

pubkey() {  # base64 of the raw 32 bytes: the last 32 bytes of the DER SubjectPublicKeyInfo
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0
  echo
}

# The version as the game reads it: the first line that is not blank, without the blanks around it.
# The game reads only the first 1024 bytes.
version_of() {
  local bad
  bad=$(head -c 1024 "$1" | LC_ALL=C tr -d ' -~\t\r\n' | wc -c)
  if [ "$bad" -ne 0 ]; then
    echo "sign_release: $1 holds bytes other than printable ASCII, blanks and line breaks" >&2
    return 1
  fi
  head -c 1024 "$1" | LC_ALL=C tr '\r' '\n' | LC_ALL=C sed -e 's/^[ \t]*//' -e 's/[ \t]*$//' |
    { grep -m1 -v '^$' || true; }
}

case "${1:-}" in
  keygen)
    [ $# -eq 2 ] || usage
    [ ! -e "$2" ] || { echo "sign_release: $2 exists; not overwriting a key" >&2; exit 1; }
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    pubkey "$2"
    ;;
  pubkey)
    [ $# -eq 2 ] || usage
    pubkey "$2"
    ;;
  sign)
    [ $# -eq 4 ] || [ $# -eq 5 ] || usage
    key="$2" version_file="$3" file="$4" sig="${5:-$4.sig}"
    [ -f "$version_file" ] || { echo "sign_release: no version file $version_file" >&2; exit 1; }
    [ -f "$file" ] || { echo "sign_release: no file $file" >&2; exit 1; }
    version="$(version_of "$version_file")"
    [ -n "$version" ] || { echo "sign_release: $version_file has no version on its first line" >&2; exit 1; }
    if ! LC_ALL=C grep -qaF -- "$version" "$file"; then
      echo "sign_release: warning: $file does not contain the text '$version'; is it that version's build?" >&2
    fi
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    { printf '%s\n' "$version"; cat "$file"; } >"$work/signed"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$work/signed" -out "$sig"
    openssl pkey -in "$key" -pubout -out "$work/pub"
    openssl pkeyutl -verify -rawin -pubin -inkey "$work/pub" -in "$work/signed" -sigfile "$sig" >/dev/null
    echo "sign_release: signed version '$version' with $file" >&2
    ;;
  *)
    usage
    ;;
esac
