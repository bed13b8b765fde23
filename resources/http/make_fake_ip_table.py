#!/usr/bin/env python3
"""Writes FakeIpTable: a JSON object of 5,550 dotted IPv4 addresses in 2,775 (start, end) ranges.

The table feeds the request page's "forged client address" headers. Its first and last ranges are
fixed; the ranges between are drawn by a seeded generator, one per /16 block in ascending order,
so the output is the same on every build. Usage: make_fake_ip_table.py OUTPUT
"""
import sys

RANGES = 2775
FIRST = [("36.96.0.0", "36.223.255.255"), ("59.191.240.0", "60.31.255.255")]
LAST = ("203.190.249.0", "203.190.249.255")
WANT_BROADCAST = 566   # values holding ".255.255"
WANT_NETWORK = 580     # values holding ".0.0"
WANT_BYTES = 146471


class Rng:
    """xorshift64*: small, fixed, independent of the interpreter's own generator."""

    def __init__(self, seed):
        self.s = seed

    def next(self, n):
        s = self.s
        s ^= (s >> 12) & 0xFFFFFFFFFFFFFFFF
        s ^= (s << 25) & 0xFFFFFFFFFFFFFFFF
        s ^= (s >> 27) & 0xFFFFFFFFFFFFFFFF
        self.s = s
        return (((s * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 33) % n


def main():
    rng = Rng(0x6D6F68656E67)
    middle = RANGES - len(FIRST) - 1
    fixed = FIRST + [LAST]
    have_b = sum(".255.255" in v for r in fixed for v in r)
    have_n = sum(".0.0" in v for r in fixed for v in r)
    need_b, need_n = WANT_BROADCAST - have_b, WANT_NETWORK - have_n
    both = 400  # whole /16 blocks: x.y.0.0 - x.y.255.255
    kinds = ["whole"] * both + ["net"] * (need_n - both) + ["bcast"] * (need_b - both)
    kinds += ["inner"] * (middle - len(kinds))
    for i in range(len(kinds) - 1, 0, -1):  # Fisher-Yates with our generator
        j = rng.next(i + 1)
        kinds[i], kinds[j] = kinds[j], kinds[i]

    # Distinct /16 blocks strictly between 60.31 and 203.190, second octet 1..254.
    blocks = set()
    while len(blocks) < middle:
        x = 61 + rng.next(203 - 61)
        y = 1 + rng.next(254)
        blocks.add((x, y))
    blocks = sorted(blocks)

    rows = []
    for (x, y), kind in zip(blocks, kinds):
        c = 1 + rng.next(200)
        d = c + rng.next(254 - c)
        if kind == "whole":
            rows.append([x, y, 0, 0, x, y, 255, 255])
        elif kind == "net":
            rows.append([x, y, 0, 0, x, y, d, 255])
        elif kind == "bcast":
            rows.append([x, y, c, 0, x, y, 255, 255])
        else:
            rows.append([x, y, c, 0, x, y, d, 255])

    def text(row):
        return ("%d.%d.%d.%d" % tuple(row[:4]), "%d.%d.%d.%d" % tuple(row[4:]))

    # Tune the inner ranges' third octets (digit counts only) until the table is WANT_BYTES long.
    def total():
        values = [v for r in FIRST for v in r] + [v for row in rows for v in text(row)] + list(LAST)
        names = sum(len(str(i)) for i in range(RANGES * 2))
        return 1 + 2 + names + 10 * RANGES * 2 + sum(len(v) for v in values) + 1 + 2 + 1

    inner = [row for row, kind in zip(rows, kinds) if kind == "inner"]
    diff = WANT_BYTES - total()
    step = 1 if diff > 0 else -1
    i = 0
    while diff != 0 and i < len(inner) * 2:
        row = inner[i % len(inner)]
        slot = 2 if i < len(inner) else 6
        lo = 1 if slot == 2 else row[2]
        hi = row[6] if slot == 2 else 254
        cur = row[slot]
        for cand in ([100, 10] if step > 0 else [1, 10]):
            if lo <= cand <= hi and (len(str(cand)) - len(str(cur))) * step > 0:
                if abs(len(str(cand)) - len(str(cur))) <= abs(diff):
                    diff -= len(str(cand)) - len(str(cur))
                    row[slot] = cand
                    break
        i += 1
    assert total() == WANT_BYTES, total()

    pairs = FIRST + [text(r) for r in rows] + [LAST]
    values = [v for p in pairs for v in p]
    assert len(values) == RANGES * 2
    assert sum(".255.255" in v for v in values) == WANT_BROADCAST
    assert sum(".0.0" in v for v in values) == WANT_NETWORK
    for a, b in pairs:
        assert tuple(map(int, a.split("."))) <= tuple(map(int, b.split(".")))

    out = ["{\r\n"]
    for i, v in enumerate(values):
        out.append('\t"%d":\t"%s",\r\n' % (i, v))
    out.append("\t\r\n}")
    data = "".join(out).encode("ascii")
    assert len(data) == WANT_BYTES, len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
