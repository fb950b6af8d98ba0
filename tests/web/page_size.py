#!/usr/bin/env python3
"""The page's size held to its limit: fails when the page is larger than
LIMIT bytes, and says where the bytes go either way, as they stand in the
page: the shell outside the payload (its script apart), then the payload
by part (the script, the markup that comes later, the WebAssembly, the
font). A payload byte's share of a part is the share of its bits that the
gzip stream spends on that part's bytes: each literal's and each match's
code, where the match starts; each block's header, where the block starts;
the gzip header and trailer apart. A byte that the page holds as two counts
twice, and the payload's escape byte goes with the header.

usage: page_size.py PAGE.html [LIMIT]"""

import os
import re
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import pack_page  # noqa: E402

# The most the page may be, in bytes: what a phone on a slow line waits for.
LIMIT = 95000


class Bits:
    """A deflate stream read a bit at a time, low bit first, keeping how
    many bits have been read."""

    def __init__(self, data, at):
        self.data, self.at = data, at * 8

    def bits(self, n):
        v = 0
        for i in range(n):
            v |= ((self.data[self.at >> 3] >> (self.at & 7)) & 1) << i
            self.at += 1
        return v


def huffman(lengths):
    """A canonical Huffman code's decoding table: (length, code) -> symbol."""
    table, code, count = {}, 0, [0] * 16
    for n in lengths:
        count[n] += 1
    count[0], first = 0, [0] * 16
    for n in range(1, 16):
        code = (code + count[n - 1]) << 1
        first[n] = code
    for symbol, n in enumerate(lengths):
        if n:
            table[(n, first[n])] = symbol
            first[n] += 1
    return table


def symbol(s, table):
    code, n = 0, 0
    while True:
        code = code << 1 | s.bits(1)
        n += 1
        if (n, code) in table:
            return table[(n, code)]


LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163,
               195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
                 4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_EXTRA = [0, 0, 0, 0] + [n // 2 for n in range(2, 28)]
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


def bits_by_output(gz):
    """Inflates a gzip stream: (its bytes, the bits spent for each output
    byte at which a literal, a match or a block begins, by that byte's
    place, as a list of (place, first bit, end bit)), and where the deflate
    stream ends."""
    if gz[:3] != b"\x1f\x8b\x08" or gz[3] != 0:
        raise ValueError("not a plain gzip stream")
    s, out, spans = Bits(gz, 10), bytearray(), []
    fixed = (huffman([8] * 144 + [9] * 112 + [7] * 24 + [8] * 8), huffman([5] * 30))
    while True:
        begin = s.at
        final, kind = s.bits(1), s.bits(2)
        if kind == 0:
            s.at = (s.at + 7) & ~7
            length = s.bits(16)
            s.bits(16)
            spans.append((len(out), begin, s.at))
            for _ in range(length):
                spans.append((len(out), s.at, s.at + 8))
                out.append(s.bits(8))
        else:
            if kind == 1:
                literals, distances = fixed
            else:
                nlit, ndist, nlen = s.bits(5) + 257, s.bits(5) + 1, s.bits(4) + 4
                order = [0] * 19
                for i in range(nlen):
                    order[CODE_LENGTH_ORDER[i]] = s.bits(3)
                lengths_code, lengths = huffman(order), []
                while len(lengths) < nlit + ndist:
                    c = symbol(s, lengths_code)
                    if c < 16:
                        lengths.append(c)
                    elif c == 16:
                        lengths += [lengths[-1]] * (3 + s.bits(2))
                    else:
                        lengths += [0] * ((3 + s.bits(3)) if c == 17 else (11 + s.bits(7)))
                literals, distances = huffman(lengths[:nlit]), huffman(lengths[nlit:])
            spans.append((len(out), begin, s.at))
            while True:
                begin = s.at
                c = symbol(s, literals)
                if c < 256:
                    spans.append((len(out), begin, s.at))
                    out.append(c)
                    continue
                if c == 256:
                    spans.append((len(out), begin, s.at))
                    break
                length = LENGTH_BASE[c - 257] + s.bits(LENGTH_EXTRA[c - 257])
                d = symbol(s, distances)
                distance = DISTANCE_BASE[d] + s.bits(DISTANCE_EXTRA[d])
                spans.append((len(out), begin, s.at))
                for _ in range(length):
                    out.append(out[-distance])
        if final:
            return bytes(out), spans, (s.at + 7) >> 3


def part_bytes(page_text, gz):
    """The payload's bytes in the page by part, in PART_NAMES order, then
    the header and trailer's; their sum is the payload's size in the page."""
    # What each byte of the gzip stream costs in the page: one, or two for
    # one written as the escape byte and a letter.
    cost, at = [], 1
    while at < len(page_text):
        cost.append(2 if page_text[at] == page_text[0] else 1)
        at += cost[-1]
    unpacked, spans, end = bits_by_output(gz)
    lengths = pack_page.HEADER.unpack_from(unpacked)
    # Where each part ends in the unpacked payload (the lengths go with the
    # script).
    ends, total = [], 0
    for length in (pack_page.HEADER.size + lengths[0],) + lengths[1:]:
        total += length
        ends.append(total)
    ends.append(len(unpacked))
    sums = [0.0] * (len(ends) + 1)
    for place, first, stop in spans:
        part = next((i for i, e in enumerate(ends) if place < e), len(ends) - 1)
        for bit in range(first, stop):
            sums[part] += cost[bit >> 3] / 8
    counted = sum(cost[:10]) + sum(cost[end:]) + 1  # the gzip header and trailer, and the escape byte
    sums[-1] = counted + sum(cost[10:end]) - sum(sums[:-1])
    return sums, unpacked


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    limit = int(argv[2]) if len(argv) == 3 else LIMIT
    with open(argv[1], "rb") as f:
        page = f.read()
    text, parts = pack_page.payload_of(page)
    gz = pack_page.from_text(text)
    sums, unpacked = part_bytes(text, gz)
    if zlib.decompress(gz, 31) != unpacked:
        print("page_size: the payload's gzip stream reads otherwise here than zlib reads it", file=sys.stderr)
        return 1
    shell_script = sum(len(m) for m in re.findall(rb"<script>.*?</script>", page, flags=re.S))
    split = ", ".join("%s %.0f (%d unpacked)" % (name, share, len(part))
                      for name, share, part in zip(pack_page.PART_NAMES, sums, parts))
    over = len(page) > limit
    print("page_size: %d bytes, %s the limit of %d (%+d): the shell %d (its script %d), the payload %d: %s; "
          "gzip's header and trailer and the escape byte %.0f"
          % (len(page), "OVER" if over else "within", limit, len(page) - limit, len(page) - len(text),
             shell_script, len(text), split, sums[-1]))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
