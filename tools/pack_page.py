#!/usr/bin/env python3
"""Makes the one self-contained web page: the program's script, its
WebAssembly and the packed font go into one gzip'd payload, written into
the page as text, which the page's own small script unpacks with the
browser's DecompressionStream and starts. One payload compresses better
than three.

The payload: the script's length and the WebAssembly's (4 bytes each, low
byte first), the script, the WebAssembly, then the font. It is gzip'd by
zopfli, whose deflate is a twelfth smaller than zlib's best and which any
gzip reader unpacks.

As text, the gzip'd bytes are taken seven bits at a time, the first bit
the highest; each seven bits are the character of that code, one byte of
UTF-8, except those the raw text of a script element cannot hold as they
are (NUL, CR, and a < that a / or ! follows, which would end the element
or change how the rest is read), which are written as U+0100 plus their
code, two bytes. That is 1.16 bytes of page a byte, where base64 takes
1.33. The text is the content of a script element that the browser does
not run, read by the page's own script: as a string in the script itself
it cost the browser's JavaScript parser a pass over every character.

With --terser PATH the shell's own script is made smaller by terser too
(its global names stay).

usage: pack_page.py [--terser PATH] SHELL.html PROGRAM.js PROGRAM.wasm FONT.bin OUT.html"""

import gzip

import json
import os
import re
import struct
import subprocess
import sys
import tempfile

AS_TWO_BYTES = {0, 13}
TAG_OPEN, AFTER_TAG_OPEN = ord("<"), {ord("/"), ord("!")}


def gzip_bytes(data):
    """zopfli's gzip: no name or time in its header, so that the same input
    always makes the same page."""
    with tempfile.NamedTemporaryFile(suffix=".payload", delete=False) as f:
        f.write(data)
    try:
        return subprocess.run(["zopfli", "--i15", "-c", f.name], check=True, stdout=subprocess.PIPE).stdout
    finally:
        os.unlink(f.name)


def as_text(data):
    """The bytes as characters of seven bits each; the last padded with 0."""
    out, bits, count = [], 0, 0
    for byte in data:
        bits, count = bits << 8 | byte, count + 8
        while count >= 7:
            count -= 7
            out.append((bits >> count) & 127)
        bits &= (1 << count) - 1
    if count:
        out.append((bits << (7 - count)) & 127)
    return "".join(chr(0x100 + v if v in AS_TWO_BYTES or (v == TAG_OPEN and following in AFTER_TAG_OPEN) else v)
                   for v, following in zip(out, out[1:] + [None]))


def from_text(text):
    """The bytes as_text wrote as text."""
    out, bits, count = bytearray(), 0, 0
    for c in text:
        bits, count = bits << 7 | (ord(c) & 127), count + 7
        if count >= 8:
            count -= 8
            out.append((bits >> count) & 255)
            bits &= (1 << count) - 1
    return bytes(out)


HEADER = struct.Struct("<III")
PART_NAMES = ("script", "markup", "wasm", "font")


def payload_of(page):
    """A page's payload as the page holds it (text) and its parts, by
    PART_NAMES: what the page's own script unpacks."""
    # The payload's characters never make "</" (as_text).
    start = page.index(PAYLOAD_ELEMENT) + len(PAYLOAD_ELEMENT)
    text = page[start:page.index("</script>", start)]
    unpacked = gzip.decompress(from_text(text))
    lengths = HEADER.unpack_from(unpacked)
    parts, at = [], HEADER.size
    for length in lengths + (len(unpacked),):
        parts.append(unpacked[at:at + length])
        at += length
    return text, parts


def minified_style(match):
    """A style element without comments and without the blanks around
    punctuation, which CSS does not need."""
    css = re.sub(r"/\*.*?\*/", "", match.group(1), flags=re.S)
    css = re.sub(r"\s+", " ", css)
    css = re.sub(r"\s*([{};,>])\s*", r"\1", css)
    css = re.sub(r":\s+", ":", css).replace(";}", "}")
    return "<style>" + css.strip() + "</style>"


TERSER = None
MARKER = "{{{ PAYLOAD }}}"
# The element whose text is the payload, as the shell writes it.
PAYLOAD_ELEMENT = '<script type="text/plain" id="payload">'


def minified_script(match):
    """A script element without its comment lines and indentation, or as
    terser makes it."""
    code = match.group(1)
    if TERSER:
        code = subprocess.run([TERSER, "--compress", "--mangle"], input=code.encode("utf-8"), check=True,
                              stdout=subprocess.PIPE).stdout.decode("utf-8").strip()
        return "<script>" + code + "</script>"
    code = re.sub(r"^[ \t]*//.*\n", "", code, flags=re.M)
    return "<script>" + re.sub(r"\n[ \t]+", "\n", code) + "</script>"


def minified(html):
    """HTML without comments and indentation: a line break with blanks after
    it reads as one blank, which is what the browser makes of it anyway."""
    html = re.sub(r"<style>(.*?)</style>", minified_style, html, flags=re.S)
    html = re.sub(r"<script>(.*?)</script>", minified_script, html, flags=re.S)
    html = re.sub(r"<!--.*?-->\n?", "", html, flags=re.S)
    return re.sub(r"\n[ \t]+", "\n", html).strip()


def split_later(shell):
    """The shell with each part marked later left as an empty template, and
    the parts."""
    parts = []

    def take(match):
        parts.append(minified(match.group(1)))
        return "<template></template>"

    shell = re.sub(r"<!--later-->(.*?)<!--/later-->", take, shell, flags=re.S)
    return minified(shell), parts


def main(argv):
    global TERSER
    if len(argv) == 8 and argv[1] == "--terser":
        TERSER = argv[2]
        argv = argv[:1] + argv[3:]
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
    marker = MARKER
    if shell.count(marker) != 1 or shell.count(PAYLOAD_ELEMENT + marker + "</script>") != 1:
        print("pack_page.py: %s holds %d %s, not one, in %s</script>"
              % (shell_path, shell.count(marker), marker, PAYLOAD_ELEMENT), file=sys.stderr)
        return 1
    if shell.count("<!--later-->") != shell.count("<!--/later-->") or "<template" in shell:
        print("pack_page.py: %s: every <!--later--> needs its <!--/later-->, and no template of its own"
              % shell_path, file=sys.stderr)
        return 1
    shell, later = split_later(shell)
    later = json.dumps(later, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    payload = HEADER.pack(len(script), len(later), len(wasm)) + script + later + wasm + font
    packed = as_text(gzip_bytes(payload))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(shell.replace(marker, packed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
