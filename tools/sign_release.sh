#!/usr/bin/env bash
# Release signing for the self-update: the game runs a downloaded build only when the update server's
# korvel.exe.sig is a valid Ed25519 signature of korvel.exe under the key built into the game.
#
#   tools/sign_release.sh keygen KEY.pem       make a private key (keep it off the server) and print the
#                                              public key to build the game with (-DKORVEL_UPDATE_PUBKEY=...)
#   tools/sign_release.sh pubkey KEY.pem       print the public key of an existing private key
#   tools/sign_release.sh sign KEY.pem FILE [SIG]
#                                              write the detached signature of FILE (64 raw bytes) to SIG,
#                                              FILE.sig by default, and check it
#
# The public key is printed as base64 of its 32 raw bytes, the form the game's build setting takes.
set -euo pipefail

usage() {
  sed -n '2,13p' "$0" >&2
  exit 2
}

pubkey() {  # base64 of the raw 32 bytes: the last 32 bytes of the DER SubjectPublicKeyInfo
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0
  echo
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
    [ $# -eq 3 ] || [ $# -eq 4 ] || usage
    key="$2" file="$3" sig="${4:-$3.sig}"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$file" -out "$sig"
    pub="$(mktemp)"
    trap 'rm -f "$pub"' EXIT
    openssl pkey -in "$key" -pubout -out "$pub"
    openssl pkeyutl -verify -rawin -pubin -inkey "$pub" -in "$file" -sigfile "$sig" >/dev/null
    ;;
  *)
    usage
    ;;
esac
