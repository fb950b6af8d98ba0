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

In the page, the gzip'd bytes stand one a byte: the page is windows-1252,
in which every byte is a character of its own, and the page's script
turns each character back into its byte through the same decoder, which
the browser has. Only the bytes the raw text of a script element cannot
hold as they are take two: CR (the parser reads it as a line feed), and a <
that a / or ! follows (which would end the element or change how the rest
is read). Each is written as the payload's escape byte, its first, and a
letter (a for CR, b for the escape byte itself, c for the <); the escape
byte is the one the gzip'd bytes hold least. NUL stands as it is: the
parser reads it as U+FFFD, which no other byte is. That is some 1.007
bytes of page a byte, where seven bits a character took 1.16. The text is
the content of a script element that the browser does not run, read by
the page's own script: as a string in the script itself it cost the
browser's JavaScript parser a pass over every character.

With --terser PATH the shell's own script is made smaller by terser too
(its global names stay).

usage: pack_page.py [--terser PATH] SHELL.html PROGRAM.js PROGRAM.wasm FONT.bin OUT.html"""

import collections
import gzip
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

CR, TAG_OPEN, AFTER_TAG_OPEN = 13, ord("<"), {ord("/"), ord("!")}
# What follows the escape byte, by the byte it stands for: CR, the escape
# byte, a <.
CR_CODE, ESCAPE_CODE, TAG_OPEN_CODE = b"abc"
# The page's encoding, as the page declares it and the browser reads it.
ENCODING = "windows-1252"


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
    """The bytes as the page's text holds them: the escape byte, then each
    byte as itself, or as the escape byte and a letter."""
    counts = collections.Counter(data)
    escape = min((b for b in range(256) if b not in (CR, TAG_OPEN) and b not in AFTER_TAG_OPEN),
                 key=lambda b: (counts[b], b))
    out = bytearray([escape])
    for at, byte in enumerate(data):
        if byte == CR:
            out += bytes([escape, CR_CODE])
        elif byte == escape:
            out += bytes([escape, ESCAPE_CODE])
        elif byte == TAG_OPEN and at + 1 < len(data) and data[at + 1] in AFTER_TAG_OPEN:
            out += bytes([escape, TAG_OPEN_CODE])
        else:
            out.append(byte)
    return bytes(out)


def from_text(text):
    """The bytes as_text wrote as the page's text (its bytes)."""
    escape, out, at = text[0], bytearray(), 1
    by_code = {CR_CODE: CR, ESCAPE_CODE: escape, TAG_OPEN_CODE: TAG_OPEN}
    while at < len(text):
        if text[at] == escape:
            at += 1
            out.append(by_code[text[at]])
        else:
            out.append(text[at])
        at += 1
    return bytes(out)


HEADER = struct.Struct("<III")
PART_NAMES = ("script", "markup", "wasm", "font")


def payload_of(page):
    """A page's payload as the page holds it (its bytes) and its parts, by
    PART_NAMES: what the page's own script unpacks."""
    # The payload's bytes never make "</" (as_text).
    start = page.index(PAYLOAD_ELEMENT.encode()) + len(PAYLOAD_ELEMENT)
    text = page[start:page.index(b"</script>", start)]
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
    if not shell.isascii():
        print("pack_page.py: %s: the page is %s, which reads only its ASCII as UTF-8 would"
              % (shell_path, ENCODING), file=sys.stderr)
        return 1
    before, after = shell.encode("ascii").split(marker.encode("ascii"))
    with open(out_path, "wb") as f:
        f.write(before + as_text(gzip_bytes(payload)) + after)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
