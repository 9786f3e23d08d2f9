#!/usr/bin/env python3
"""Reads and writes Korvel's settings file (config.dat) independently of the game's own code.

  config_tool.py read  FILE  [secrets]            print the body (JSON) of FILE
  config_tool.py write FILE  BODY [secrets]       write FILE holding BODY (a JSON text, taken as is)

Secrets: --header build/generated/korvel_build.h takes both from a build's generated header; or give
--secret-v2 TEXT (and --secret-v1 TEXT) directly. --version is the version text that the older key
mixes in (default 1.25). `write --key v1` seals with the older key.

Layout: b"ZT1" | nonce (16) | body XOR keystream | HMAC-SHA256(key, nonce | ciphertext); the keystream
is PBKDF2-HMAC-SHA256(key, nonce, 100000 iterations), as long as the body; the keys are SHA-256 of the
current secret, and of the older secret followed by the version text.
"""
import argparse
import hashlib
import hmac
import os
import re
import sys

MAGIC = b"ZT1"
ITERATIONS = 100000


def secrets_from_header(path):
    text = open(path, encoding="utf-8").read()
    found = {}
    for name in ("kConfigSecretV2", "kConfigSecretV1"):
        m = re.search(name + r'\[\] = R"korvel\((.*?)\)korvel";', text, re.S)
        if not m:
            sys.exit("no %s in %s" % (name, path))
        found[name] = m.group(1).encode("utf-8")
    return found["kConfigSecretV2"], found["kConfigSecretV1"]


def keys(args):
    if args.header:
        v2, v1 = secrets_from_header(args.header)
    else:
        if not args.secret_v2:
            sys.exit("give --header or --secret-v2")
        v2 = args.secret_v2.encode("utf-8")
        v1 = args.secret_v1.encode("utf-8") if args.secret_v1 else None
    k2 = hashlib.sha256(v2).digest()
    k1 = hashlib.sha256(v1 + args.version.encode("utf-8")).digest() if v1 is not None else None
    return k2, k1


def xor(data, key, nonce):
    stream = hashlib.pbkdf2_hmac("sha256", key, nonce, ITERATIONS, dklen=len(data)) if data else b""
    return bytes(a ^ b for a, b in zip(data, stream))


# The game ignores a larger file before deriving any keystream.
MAX_FILE_BYTES = 16 * 1024


def seal(body, key):
    nonce = os.urandom(16)
    cipher = xor(body, key, nonce)
    tag = hmac.new(key, nonce + cipher, hashlib.sha256).digest()
    return MAGIC + nonce + cipher + tag


def open_file(data, candidates):
    if len(data) < 51 or len(data) > MAX_FILE_BYTES or data[:3] != MAGIC:
        return None
    nonce, cipher, tag = data[3:19], data[19:-32], data[-32:]
    for key in candidates:
        if key is None:
            continue
        if not hmac.compare_digest(hmac.new(key, nonce + cipher, hashlib.sha256).digest(), tag):
            continue
        return xor(cipher, key, nonce)
    return None


def main():
    p = argparse.ArgumentParser(description="Read or write Korvel's config.dat")
    p.add_argument("command", choices=("read", "write"))
    p.add_argument("file")
    p.add_argument("body", nargs="?")
    p.add_argument("--header")
    p.add_argument("--secret-v2")
    p.add_argument("--secret-v1")
    p.add_argument("--version", default="1.25")
    p.add_argument("--key", choices=("v2", "v1"), default="v2")
    args = p.parse_args()
    k2, k1 = keys(args)

    if args.command == "read":
        with open(args.file, "rb") as f:
            body = open_file(f.read(), (k2, k1))
        if body is None:
            sys.exit("not a settings file of these keys")
        sys.stdout.write(body.decode("utf-8"))
        return
    if args.body is None:
        sys.exit("write needs a BODY")
    key = k2 if args.key == "v2" else k1
    if key is None:
        sys.exit("the older key needs --secret-v1 or --header")
    with open(args.file, "wb") as f:
        f.write(seal(args.body.encode("utf-8"), key))


if __name__ == "__main__":
    main()
