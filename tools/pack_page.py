#!/usr/bin/env python3
"""Makes the one self-contained web page: the program's script, its
WebAssembly and the packed font go into one gzip'd payload, in base64,
which the page's own small script unpacks with the browser's
DecompressionStream and starts. One payload compresses better than three,
and only once pays base64's third.

The payload: the script's length and the WebAssembly's (4 bytes each, low
byte first), the script, the WebAssembly, then the font.

usage: pack_page.py SHELL.html PROGRAM.js PROGRAM.wasm FONT.bin OUT.html"""

import base64
import struct
import sys
import zlib


def gzip_bytes(data):
    """gzip at its best compression, with no name or time in the header, so
    that the same input always makes the same page."""
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    body = deflate.compress(data) + deflate.flush()
    header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
    return header + body + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    shell_path, script_path, wasm_path, font_path, out_path = argv[1:]
    with open(shell_path, encoding="utf-8") as f:
        shell = f.read()
    parts = []
    for path in (script_path, wasm_path, font_path):
        with open(path, "rb") as f:
            parts.append(f.read())
    script, wasm, font = parts
    payload = struct.pack("<II", len(script), len(wasm)) + script + wasm + font
    packed = base64.b64encode(gzip_bytes(payload)).decode("ascii")
    marker = "{{{ PAYLOAD }}}"
    if shell.count(marker) != 1:
        print("pack_page.py: %s holds %d %s, not one" % (shell_path, shell.count(marker), marker), file=sys.stderr)
        return 1
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(shell.replace(marker, packed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
