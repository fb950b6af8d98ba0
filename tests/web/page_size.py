#!/usr/bin/env python3
"""The page's size held to its limit: fails when build-web/slingshot.html is
larger than LIMIT bytes, and says where the bytes go either way: the shell
outside the payload, then the payload's share of each part (the script, the
markup that comes later, the WebAssembly, the font), each part's share being
what it adds to a deflate of the payload's parts in their order, scaled to
the payload's real size in the page.

usage: page_size.py PAGE.html [LIMIT]"""

import os
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
import pack_page  # noqa: E402

LIMIT = 110000


def shares(parts, total):
    """What each part adds to the deflated payload, scaled to total bytes."""
    sizes, before, data = [], 0, pack_page.HEADER.pack(*(len(p) for p in parts[:3]))
    for part in parts:
        data += part
        now = len(zlib.compress(data, 9))
        sizes.append(now - before)
        before = now
    return [total * s / before for s in sizes]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    limit = int(argv[2]) if len(argv) == 3 else LIMIT
    with open(argv[1], "rb") as f:
        page = f.read()
    text, parts = pack_page.payload_of(page.decode("utf-8"))
    payload = len(text.encode("utf-8"))
    split = ", ".join("%s %.0f (%d unpacked)" % (name, share, len(part))
                      for name, share, part in zip(pack_page.PART_NAMES, shares(parts, payload), parts))
    verdict = "within" if len(page) <= limit else "OVER"
    print("page_size: %d bytes, %s its limit of %d (%+d): the shell %d, the payload %d: %s"
          % (len(page), verdict, limit, len(page) - limit, len(page) - payload, payload, split))
    return 0 if len(page) <= limit else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
