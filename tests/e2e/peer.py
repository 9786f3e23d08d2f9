#!/usr/bin/env python3
"""A scripted guest that speaks the match protocol to a real host on 127.0.0.1.

    peer.py handshake PORT      greet, check the settings bytes and the second level line ~2000 ms later,
                                answer ready, check the match start ("_P_S0$"/"_P_S1$" then "_P_VG$"),
                                knock as a second guest, then say goodbye
    peer.py mismatch PORT       greet with a wrong version: expect "_P_BYE$" and the end of the stream
    peer.py flood PORT          greet, then send every kind of malformed input; finally a chat line that
                                the host must still speak ("Opponent: still here")
    peer.py gflood PORT         greet, start the match, then claim 64 KiB of points ("_P_G$") at once and
                                send a chat line ("Opponent: after the flood") that the host must speak
                                at once, without counting any of the points
    peer.py knock PORT          a second guest: the connection must be refused
    peer.py vanish PORT         greet, start the match, then drop the connection without a word
    peer.py chatguest PORT      greet, start the match, print "peer: ready", then print the first chat line
                                the host sends ("peer: chat " and the line as UTF-8) and say goodbye
    peer.py talker PORT         greet, start the match, print "peer: started"; on "go" (a line on its
                                input) send a 2000-character chat line, then one with control
                                characters (TAB, BEL, ESC, CR LF, NUL), print "peer: talked"; keep
    peer.py lastwords PORT      a host on PORT for a game joining it: the handshake, the match start,
                                then, while the guest reads the settings line, a chat line and the
                                farewell in one segment
    peer.py verdict PORT        a host on PORT for a game joining it: serves once at level 5, which the
                                guest misses; once the guest has reported the point, declares the
                                end ("_P_D$") and leaves 1.1 s later, as a peer does once its own final
                                score is out
    peer.py resetrace PORT      greet, start the match and play the guest's part: serves that the host
                                misses, and misses every stroke of the host, reporting the point
                                ("_P_G$") at once, except after the host's second stroke, when it
                                reports it 1.5 s later (the host has its menu open by then) and serves
                                no more; prints its own count when the host resets the scores and when
                                it leaves
    peer.py dribble PORT        a host on PORT for a game joining it: every line it sends goes one byte
                                at a time, each byte a TCP segment of its own (the settings for 21
                                points, the level 5 after the guest's first "_P_R$", then a Polish chat
                                line); then it keeps the connection until it is ended

Exits 0 when every check holds; prints what went wrong otherwise. Every wait is bounded.
"""
import os
import re
import socket
import sys
import time

HOST = "127.0.0.1"


def game_version():
    """The version the game greets with: project(korvel VERSION ...) in the source tree this script comes
    from, where the build takes kGameVersion from."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        found = re.search(r'^project\(korvel VERSION ([0-9][0-9.]*)[ )]', f.read(), re.M)
    if not found:
        print("peer: FAIL: no project(korvel VERSION ...) in " + path, flush=True)
        sys.exit(1)
    return found.group(1)


VERSION = game_version()
GREETING = ("_P_HI%s$" % VERSION).encode()


def fail(msg):
    print("peer: FAIL: " + msg, flush=True)
    sys.exit(1)


def connect(port, attempts=100):
    for _ in range(attempts):
        try:
            return socket.create_connection((HOST, port), timeout=5)
        except OSError:
            time.sleep(0.1)
    fail("could not connect to port %d" % port)


def read_until(sock, wanted, timeout):
    """Reads until `wanted` has been seen; returns everything read and when it was seen."""
    data = b""
    end = time.monotonic() + timeout
    while wanted not in data:
        left = end - time.monotonic()
        if left <= 0:
            fail("waited %.1f s for %r, got %r" % (timeout, wanted, data))
        sock.settimeout(left)
        try:
            chunk = sock.recv(4096)
        except socket.timeout:
            continue
        if not chunk:
            fail("stream ended while waiting for %r, got %r" % (wanted, data))
        data += chunk
    return data, time.monotonic()


def greet(sock, version=VERSION):
    sock.sendall(("_P_HI%s$" % version).encode())


def handshake(port):
    s = connect(port)
    greet(s)
    data, t0 = read_until(s, b"_P_ND2$", 10)
    if not data.startswith(b"_P_VARIFIED2$_P_ND2$"):
        fail("settings bytes were %r" % data)
    rest = data[len(b"_P_VARIFIED2$_P_ND2$"):]
    # The host waits 2000 ms of its own clock before repeating the level: never much sooner (slack for a late
    # read of the first), however much later a busy machine lets it come.
    data2, t1 = read_until(s, b"_P_ND2$", 30) if b"_P_ND2$" not in rest else (rest, t0)
    gap_ms = (t1 - t0) * 1000
    if gap_ms < 1700:
        fail("second level line came %.0f ms after the first" % gap_ms)
    s.sendall(b"_P_R$")
    start, _ = read_until(s, b"_P_VG$", 10)
    if b"_P_S0$_P_VG$" not in start and b"_P_S1$_P_VG$" not in start:
        fail("match start was %r" % start)
    print("peer: handshake ok (second level line after %.0f ms)" % gap_ms, flush=True)
    # A second guest knocking now finds the door shut.
    knock(port)
    s.sendall(b"_P_BYE$")
    s.close()


def mismatch(port):
    s = connect(port)
    greet(s, "0.99")
    data = b""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        s.settimeout(max(0.05, end - time.monotonic()))
        try:
            chunk = s.recv(4096)
        except socket.timeout:
            continue
        except ConnectionResetError:
            break
        if not chunk:
            break
        data += chunk
    else:
        fail("the host did not close the connection; got %r" % data)
    if b"_P_BYE$" not in data:
        fail("no farewell after a wrong version; got %r" % data)
    print("peer: mismatch ok", flush=True)


def flood(port):
    s = connect(port)
    greet(s)
    read_until(s, b"_P_ND2$", 10)
    junk = [
        b"no line start at all$",
        b"_P_$", b"_P_XYZ$", b"_P_PD12$", b"_P_Pabc$", b"_P_P$", b"_P_BDx$", b"_P_BSzz$", b"_P_BQ1.5$",
        b"_P_S?$", b"_P_NDlots$", b"_P_GMx$", b"_P_GM$", b"_P_CHAT\xff\xfe\xc0\xaf$",
        b"_P_CHAT\xc5",            # a character split over two sends
        b"\xbc$",
        b"\x00\x01\x02$",
        b"_P_P" + b"9" * 400 + b"$",
        b"_P_BS" + b"9" * 40 + b"$",
    ]
    for j in junk:
        s.sendall(j)
        time.sleep(0.01)
    # A line that never ends: far more than any chat line. The host takes one chunk a frame, so
    # this takes it a few seconds to read.
    s.settimeout(60)
    s.sendall(b"_P_CHAT" + b"A" * (512 * 1024))
    s.sendall(b"$_P_CHATstill here$")
    # The host reads one chunk per frame: give it time to chew through the megabyte.
    time.sleep(0.5)
    print("peer: flood sent", flush=True)
    # Keep the connection (reading what the host sends, so that closing it later is orderly) until the
    # test has heard the host speak and ends this program.
    end = time.monotonic() + 60
    while time.monotonic() < end:
        s.settimeout(1)
        try:
            if not s.recv(4096):
                break
        except socket.timeout:
            continue
        except OSError:
            break
    s.close()


def keep_reading(s, seconds):
    """Reads what the host sends until it closes or the time is up (the test ends this program)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        s.settimeout(1)
        try:
            if not s.recv(4096):
                break
        except socket.timeout:
            continue
        except OSError:
            break
    s.close()


def gflood(port):
    s = connect(port)
    greet(s)
    read_until(s, b"_P_ND2$", 10)
    s.sendall(b"_P_R$")
    read_until(s, b"_P_VG$", 10)
    # No ball has been played: not one of these is a point.
    s.sendall(b"_P_G$" * (64 * 1024 // 5) + b"_P_CHATafter the flood$")
    print("peer: gflood sent", flush=True)
    keep_reading(s, 60)


def knock(port):
    try:
        s = socket.create_connection((HOST, port), timeout=3)
    except OSError:
        print("peer: knock refused", flush=True)
        return
    # Some systems accept into a backlog that nobody serves; then nothing must ever come back.
    s.settimeout(2)
    try:
        data = s.recv(64)
    except (socket.timeout, ConnectionResetError):
        data = b""
    if data:
        fail("a second guest was answered: %r" % data)
    print("peer: knock unanswered", flush=True)


def vanish(port):
    s = connect(port)
    greet(s)
    read_until(s, b"_P_ND2$", 10)
    s.sendall(b"_P_R$")
    read_until(s, b"_P_VG$", 10)
    s.sendall(b"_P_P14$_P_BD3$_P_BS200$_P_BQ0$_P_BE$")
    time.sleep(0.3)
    s.close()
    print("peer: vanished", flush=True)


def chatguest(port, lines=1):
    s = connect(port, attempts=600)
    greet(s)
    read_until(s, b"_P_VARIFIED", 10)
    s.sendall(b"_P_R$")
    data, _ = read_until(s, b"_P_VG$", 10)
    print("peer: ready", flush=True)
    for _ in range(lines):
        start = data.find(b"_P_CHAT")
        while start < 0 or b"$" not in data[start:]:
            more, _ = read_until(s, b"$", 120)
            data += more
            start = data.find(b"_P_CHAT")
        end = data.index(b"$", start) + 1
        print("peer: chat " + data[start:end].decode("utf-8", "backslashreplace"), flush=True)
        data = data[end:]
    s.sendall(b"_P_BYE$")
    s.close()


def send_bytewise(sock, data, gap=0.05):
    for i in range(len(data)):
        sock.sendall(data[i:i + 1])
        time.sleep(gap)


def dribble(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((HOST, port))
    listener.listen(1)
    print("peer: listening", flush=True)
    listener.settimeout(30)
    try:
        s, _ = listener.accept()
    except socket.timeout:
        fail("nobody joined")
    listener.close()
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    read_until(s, GREETING, 10)
    send_bytewise(s, b"_P_VARIFIED3$")
    got, _ = read_until(s, b"_P_R$", 10)
    send_bytewise(s, b"_P_ND5$")
    if got.count(b"_P_R$") < 2:
        read_until(s, b"_P_R$", 10)
    send_bytewise(s, "_P_CHATZażółć gęślą jaźń$".encode("utf-8"))
    print("peer: dribbled", flush=True)
    keep_reading(s, 60)


LONG_CHAT = ("".join("%04d " % i for i in range(400)))[:1999] + "!"
CONTROL_CHAT = b"tab\there\x07bell\x1besc\r\nline\x00after nul"


def talker(port):
    s = connect(port)
    greet(s)
    read_until(s, b"_P_ND2$", 10)
    s.sendall(b"_P_R$")
    read_until(s, b"_P_VG$", 10)
    print("peer: started", flush=True)
    sys.stdin.readline()
    s.sendall(b"_P_CHAT" + LONG_CHAT.encode() + b"$")
    time.sleep(3)
    s.sendall(b"_P_CHAT" + CONTROL_CHAT + b"$")
    print("peer: talked", flush=True)
    keep_reading(s, 60)


def host_for(port):
    """Listens on PORT for the game under test and takes its connection."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((HOST, port))
    listener.listen(1)
    print("peer: listening", flush=True)
    listener.settimeout(30)
    try:
        s, _ = listener.accept()
    except socket.timeout:
        fail("nobody joined")
    listener.close()
    return s


def verdict(port):
    s = host_for(port)
    read_until(s, GREETING, 10)
    s.sendall(b"_P_VARIFIED2$_P_ND5$")
    read_until(s, b"_P_R$", 10)
    s.sendall(b"_P_S1$_P_VG$")
    time.sleep(1)
    s.sendall(b"_P_BD3$_P_BS200$_P_BQ0$_P_BE$")
    read_until(s, b"_P_G$", 30)
    # The guest's point takes its pauses before it reads the next line.
    time.sleep(0.5)
    s.sendall(b"_P_D$")
    time.sleep(1.1)
    s.sendall(b"_P_BYE$")
    print("peer: declared the end and left", flush=True)
    keep_reading(s, 10)


def resetrace(port):
    s = connect(port)
    greet(s)
    read_until(s, b"_P_ND2$", 10)
    s.sendall(b"_P_R$")
    data, _ = read_until(s, b"_P_VG$", 10)
    host_serves = b"_P_S1$" in data
    used = 0
    mine = theirs = 0  # the guest's own count
    strokes = 0
    buf = data[data.index(b"_P_VG$") + 6:]
    pending_g = None  # when the late report goes out

    def point(guest_won):
        nonlocal mine, theirs, used, host_serves
        if guest_won:
            mine += 1
        else:
            theirs += 1
        used += 1
        if used == 2:
            host_serves, used = not host_serves, 0

    quiet = False  # after the late report, the guest serves no more: nothing else is counted

    def serve_if_ours():
        if not host_serves and not quiet:
            time.sleep(1.0)
            s.sendall(b"_P_BD3$_P_BS200$_P_BQ0$_P_BE$")
            print("peer: served", flush=True)

    serve_if_ours()
    end = time.monotonic() + 120
    s.settimeout(0.05)
    while time.monotonic() < end:
        if pending_g and time.monotonic() >= pending_g:
            pending_g = None
            quiet = True
            s.sendall(b"_P_G$")
            point(False)
            print("peer: reported the point late, counting %d:%d" % (mine, theirs), flush=True)
        try:
            chunk = s.recv(4096)
            if not chunk:
                break
            buf += chunk
        except socket.timeout:
            continue
        except OSError:
            break
        while b"$" in buf:
            line, buf = buf.split(b"$", 1)
            if line == b"_P_BE":
                strokes += 1
                if strokes == 2:
                    pending_g = time.monotonic() + 1.5
                    print("peer: the host's second stroke", flush=True)
                else:
                    s.sendall(b"_P_G$")
                    point(False)
                    print("peer: missed, counting %d:%d" % (mine, theirs), flush=True)
                    serve_if_ours()
            elif line == b"_P_G":
                point(True)
                print("peer: the host missed, counting %d:%d" % (mine, theirs), flush=True)
                serve_if_ours()
            elif line == b"_P_CMDRESETSCORE":
                mine = theirs = 0
                print("peer: scores reset, counting %d:%d (late report %s)"
                      % (mine, theirs, "still to come" if pending_g else "sent before"), flush=True)
            elif line == b"_P_BYE":
                print("peer: the host left, counting %d:%d" % (mine, theirs), flush=True)
                return
    print("peer: done, counting %d:%d" % (mine, theirs), flush=True)


def lastwords(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((HOST, port))
    listener.listen(1)
    print("peer: listening", flush=True)
    listener.settimeout(30)
    try:
        s, _ = listener.accept()
    except socket.timeout:
        fail("nobody joined")
    listener.close()
    read_until(s, GREETING, 10)
    s.sendall(b"_P_VARIFIED2$_P_ND2$")
    read_until(s, b"_P_R$", 10)
    s.sendall(b"_P_S1$_P_VG$")
    # The guest says the match start, who serves and the settings line (2 s): the last words come
    # while that line is read.
    time.sleep(1.5)
    s.sendall(b"_P_CHATthanks for the game, bye$_P_BYE$")
    print("peer: said goodbye", flush=True)
    keep_reading(s, 10)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    action, port = sys.argv[1], int(sys.argv[2])
    {"handshake": handshake, "mismatch": mismatch, "flood": flood, "gflood": gflood, "knock": knock,
     "vanish": vanish, "dribble": dribble, "chatguest": chatguest, "talker": talker,
     "lastwords": lastwords, "verdict": verdict, "resetrace": resetrace}[action](port)


if __name__ == "__main__":
    main()
