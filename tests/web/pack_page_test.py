#!/usr/bin/env python3
"""The page's payload as the browser reads it: written by pack_page.as_text
into the raw text of a script element of a windows-1252 page, read as the
HTML parser reads such text (CR and CR LF become LF, NUL becomes U+FFFD,
"</" or "<!" would end or change the element), then turned back into bytes
as the page's own script does. Every case must come back byte for byte."""

import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import pack_page  # noqa: E402


def windows_1252(byte):
    """The character the encoding standard's windows-1252 reads a byte as:
    Python's cp1252, and the five bytes it leaves out as the C1 controls."""
    try:
        return bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(byte)


def as_the_parser_reads(page_bytes):
    text = "".join(windows_1252(b) for b in page_bytes)
    return text.replace("\r\n", "\n").replace("\r", "\n").replace("\0", "\ufffd")


def as_the_page_reads(text):
    """The page's script (shell.html, unpack): each character's byte, the
    escape character and a letter standing for CR, itself or a <."""
    byte_of = {windows_1252(b): b for b in range(256)}
    byte_of["\ufffd"] = 0
    escape, out, at = text[0], bytearray(), 1
    while at < len(text):
        c = text[at]
        if c == escape:
            at += 1
            c = ["\r", escape, "<"][ord(text[at]) - ord("a")]
        out.append(byte_of[c])
        at += 1
    return bytes(out)


def cases():
    rng = random.Random(1)
    every = bytes(range(256))
    yield "every byte", every * 3
    yield "random", bytes(rng.randrange(256) for _ in range(20000))
    yield "CRs, CR LFs and LFs", b"\r\r\n\n\r" * 50 + every
    yield "a < before / and ! and at the end", b"</<!<</!<" * 40 + every + b"<"
    yield "NULs", b"\0" * 300 + every
    # With every other byte frequent, the escape byte is one the parser
    # would otherwise take as something else: NUL, a letter, a C1 byte.
    for rare in (0, ord("a"), ord("b"), 0x81, 0x80, 0xFF):
        yield "the escape byte %d" % rare, bytes(b for b in every * 4 if b != rare) + bytes([rare]) * 2
    yield "one byte", b"<"
    yield "nothing", b""


def main():
    failed = 0
    for name, data in cases():
        page = pack_page.as_text(data)
        text = as_the_parser_reads(page)
        problems = []
        if "</" in text or "<!" in text:
            problems.append("the text holds %s" % ("</" if "</" in text else "<!"))
        if pack_page.from_text(page) != data:
            problems.append("pack_page.from_text reads other bytes")
        if as_the_page_reads(text) != data:
            problems.append("the page's script reads other bytes")
        if len(page) > 1 + len(data) + len(data) // 64 + 4 and name in ("random", "every byte"):
            problems.append("%d bytes of page for %d" % (len(page), len(data)))
        failed += bool(problems)
        print("%-7s %s%s" % ("FAILED" if problems else "ok", name, ": " + "; ".join(problems) if problems else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
