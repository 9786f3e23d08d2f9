#!/usr/bin/env python3
"""Loudness of sound files as the ear weighs it (ITU-R BS.1770, K-weighted).

    loudness.py FILE.wav...              integrated loudness, loudest 400 ms, sample peak
    loudness.py --raw CH RATE [--gain TARGET_LUFS PEAK_DBFS [loudest]]
        reads 32-bit float samples (interleaved, CH channels) on standard input;
        with --gain prints the gain in dB that brings the integrated loudness
        (or, with "loudest", the loudest 400 ms) to TARGET_LUFS, lowered so the
        peak stays at or below PEAK_DBFS

Only the standard library: the K-weighting is two biquads, the rest is sums of
squares over 400 ms blocks. Also imported by mix_check.py.
"""

import array
import math
import sys
import wave

BLOCK_S = 0.4  # the momentary window
HOP_S = 0.01  # how finely the loudest window is looked for
GATE_ABS = -70.0
GATE_REL = -10.0


def k_coefficients(rate):
    """The two stages of the K-weighting filter at this sample rate."""
    # stage 1: the head's high shelf, +4 dB above about 1.7 kHz
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (gain / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    # stage 2: the low cut (RLB), a second-order high pass near 38 Hz
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    high = (1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    return shelf, high


def biquad(x, c):
    b0, b1, b2, a1, a2 = c
    y = array.array("d", bytes(8 * len(x)))
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        o = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, o
        y[i] = o
    return y


def k_weight(x, rate):
    shelf, high = k_coefficients(rate)
    return biquad(biquad(x, shelf), high)


class Sound:
    """One file, full scale 1.0. Its loudness is that of its own channels, as
    any BS.1770 meter gives it; played centred, a mono file reaches both ears
    and stands as_played() = 3 LU higher."""

    def __init__(self, channels, rate, name=""):
        self.name = name
        self.rate = rate
        self.channels = channels
        self.frames = len(channels[0])
        self._weighted = None

    @staticmethod
    def from_wav(path):
        with wave.open(path, "rb") as w:
            if w.getsampwidth() != 2:
                raise ValueError(f"{path}: only 16-bit PCM is measured")
            ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
            raw = array.array("h")
            raw.frombytes(w.readframes(n))
        if sys.byteorder == "big":
            raw.byteswap()
        scale = 1.0 / 32768.0
        chans = [array.array("d", (s * scale for s in raw[c::ch])) for c in range(ch)]
        return Sound(chans, rate, path)

    @staticmethod
    def from_raw_float(data, ch, rate, name="stdin"):
        raw = array.array("f")
        raw.frombytes(data[: len(data) - len(data) % (4 * ch)])
        if sys.byteorder == "big":
            raw.byteswap()
        chans = [array.array("d", raw[c::ch]) for c in range(ch)]
        return Sound(chans, rate, name)

    def weighted_squares(self):
        """Per frame, the K-weighted power summed over the channels (cached)."""
        if self._weighted is None:
            ws = [k_weight(c, self.rate) for c in self.channels]
            if len(ws) == 1:
                self._weighted = array.array("d", (v * v for v in ws[0]))
            else:
                self._weighted = array.array("d", map(sum, zip(*((v * v for v in w) for w in ws))))
        return self._weighted

    def as_played(self):
        """What a centred mono file gains by sounding in both ears."""
        return 10.0 * math.log10(2.0) if len(self.channels) == 1 else 0.0

    def peak(self):
        return max(max(map(abs, c)) if len(c) else 0.0 for c in self.channels)

    def _prefix(self):
        sq = self.weighted_squares()
        pre = array.array("d", [0.0])
        acc = 0.0
        for v in sq:
            acc += v
            pre.append(acc)
        return pre

    def blocks(self, hop_s):
        """Mean power of every 400 ms window, starting every hop_s; a sound
        shorter than a window is measured with silence after it."""
        pre = self._prefix()
        n = self.frames
        win = int(round(BLOCK_S * self.rate))
        hop = max(1, int(round(hop_s * self.rate)))
        out = []
        start = 0
        while True:
            end = min(start + win, n)
            out.append((pre[end] - pre[start]) / win)
            if start + win >= n:
                break
            start += hop
        return out

    def momentary_max(self):
        return max(map(lufs, self.blocks(HOP_S)))

    def integrated(self):
        bl = self.blocks(BLOCK_S / 4)  # 75 % overlap
        kept = [p for p in bl if lufs(p) > GATE_ABS]
        if not kept:
            return -math.inf
        rel = lufs(sum(kept) / len(kept)) + GATE_REL
        kept = [p for p in kept if lufs(p) > rel]
        return lufs(sum(kept) / len(kept))


def lufs(power):
    return -0.691 + 10.0 * math.log10(power) if power > 0 else -math.inf


def db(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else -math.inf


def main(argv):
    if len(argv) >= 3 and argv[0] == "--raw":
        ch, rate = int(argv[1]), int(argv[2])
        s = Sound.from_raw_float(sys.stdin.buffer.read(), ch, rate)
        if len(argv) in (6, 7) and argv[3] == "--gain":
            target, peak_max = float(argv[4]), float(argv[5])
            il = s.momentary_max() if argv[6:] == ["loudest"] else s.integrated()
            pk = s.peak()
            if pk <= 0 or il == -math.inf:
                print("0.0000")
                return 0
            print(f"{min(target - il, peak_max - db(pk)):.4f}")
            return 0
        files = [s]
    elif argv and not argv[0].startswith("-"):
        files = [Sound.from_wav(p) for p in argv]
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for s in files:
        print(f"{s.name}: integrated {s.integrated():6.1f} LUFS, loudest 400 ms {s.momentary_max():6.1f} LUFS,"
              f" peak {db(s.peak()):6.1f} dBFS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
