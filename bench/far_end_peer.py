#!/usr/bin/env python3
"""The far side of bench/far_end_pans.sh: a delaying TCP proxy on loopback (DELAY_MS each way) in front
of a hosting game, and behind it a scripted guest that plays by the match protocol's lines. The guest
puts its paddle two units beside the game's (x 17 against 15) and sends every ball straight, so that
the game's player (Up pressed every 200 ms) returns it at an angle; it strikes each ball of the game's
as its own copy reaches the last unit before its paddle. Logs, on CLOCK_MONOTONIC milliseconds, each
stroke of the game as it reaches the guest and each return as it reaches the game.

    far_end_peer.py GAME_PORT DELAY_MS LOG SECONDS VERSION
"""
import socket
import sys
import threading
import time

GAME_PORT, DELAY, LOG, RUN, VERSION = int(sys.argv[1]), float(sys.argv[2]) / 1000, open(sys.argv[3], "w"), \
    float(sys.argv[4]), sys.argv[5]
FRAME_S = 0.0183  # the game's frame, measured
lock = threading.Lock()


def log(*a):
    with lock:
        LOG.write(" ".join(str(x) for x in a) + "\n")
        LOG.flush()


def now_ms():
    return time.monotonic() * 1000


def pump(src, dst, to_game):
    """Everything from src reaches dst DELAY later, in order."""
    q, cv, done = [], threading.Condition(), [False]

    def reader():
        while True:
            try:
                d = src.recv(65536)
            except OSError:
                d = b""
            with cv:
                if not d:
                    done[0] = True
                    cv.notify()
                    return
                q.append((time.monotonic() + DELAY, d))
                cv.notify()

    def writer():
        while True:
            with cv:
                while not q and not done[0]:
                    cv.wait()
                if not q:
                    return
                due, d = q[0]
            if due > time.monotonic():
                time.sleep(due - time.monotonic())
                continue
            with cv:
                q.pop(0)
            try:
                dst.sendall(d)
            except OSError:
                return
            if to_game and b"_P_BE$" in d:
                log("return_delivered", "%.3f" % now_ms())

    threading.Thread(target=reader, daemon=True).start()
    threading.Thread(target=writer, daemon=True).start()


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
peer = socket.create_connection(listener.getsockname())
side, _ = listener.accept()
game = None
for _ in range(300):
    try:
        game = socket.create_connection(("127.0.0.1", GAME_PORT))
        break
    except OSError:
        time.sleep(0.1)
if game is None:
    sys.exit("far_end_peer: no game on port %d" % GAME_PORT)
pump(side, game, True)
pump(game, side, False)


def send(s):
    peer.sendall(s.encode())


send("_P_HI%s$" % VERSION)
buf, first_game, points, last_bs, ready, pending = "", None, 0, 72, False, []
end = time.monotonic() + RUN
peer.settimeout(0.05)


def game_serves():
    return first_game ^ ((points // 2) % 2 == 1)


while time.monotonic() < end:
    try:
        d = peer.recv(65536)
        if not d:
            break
        buf += d.decode("utf-8", "replace")
    except socket.timeout:
        pass
    while "$" in buf:
        line, buf = buf.split("$", 1)
        if line.startswith("_P_VARIFIED") and not ready:
            ready = True
            send("_P_R$")
        elif line in ("_P_S0", "_P_S1"):
            first_game, points = line == "_P_S1", 0
            if not game_serves():
                pending.append((time.monotonic() + 3.0, "serve"))
        elif line.startswith("_P_BS"):
            try:
                last_bs = int(line[5:])
            except ValueError:
                pass
        elif line == "_P_BE":
            log("game_stroke_at_peer", "%.3f" % now_ms(), last_bs)
            pending.append((time.monotonic() + 19.0 / (last_bs / 1000.0) * FRAME_S, "return"))
        elif line == "_P_G":
            points += 1
            if not game_serves():
                pending.append((time.monotonic() + 5.5, "serve"))
    for item in sorted(pending):
        if item[0] <= time.monotonic():
            pending.remove(item)
            if item[1] == "return":
                send("_P_P17$_P_BD3$_P_BS%d$_P_BQ0$_P_BE$" % last_bs)
            else:
                send("_P_P17$_P_BD3$_P_BQ0$_P_BS72$_P_BE$")
send("_P_BYE$")
time.sleep(DELAY + 0.3)
