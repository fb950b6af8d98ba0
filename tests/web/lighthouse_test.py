#!/usr/bin/env python3
"""Lighthouse's accessibility and best-practices audits of the web page,
served from a web server on localhost and opened in Debian's Chromium as a
phone and as a desktop browser: each must score 100.

usage: lighthouse_test.py PAGE.html
Needs `npm ci` in tests/web (Lighthouse is locked there). Exits 77 (skipped)
when Chromium is missing."""

import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "support")]
import browser  # noqa: E402
from harness import SKIPPED  # noqa: E402
from page_test import Server  # noqa: E402

CATEGORIES = ("accessibility", "best-practices")
FORMS = (("phone", []), ("desktop", ["--preset=desktop"]))
VIEWS = ("report", "taken-back")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    chromium = browser.chromium_path()
    if not chromium:
        print("skipped: missing chromium")
        return SKIPPED
    page = os.path.abspath(sys.argv[1])
    server = Server(os.path.dirname(page))
    out = tempfile.mkdtemp(prefix="slingshot-lighthouse-")
    flags = "--headless=new --disable-gpu --user-data-dir=" + os.path.join(out, "profile")
    if os.geteuid() == 0:
        flags += " --no-sandbox"
    results = {}
    try:
        # A phone's screen (Lighthouse's own, the picture above the keys)
        # and a desktop browser's window (the controls beside the picture).
        for form, preset in FORMS:
            report = os.path.join(out, form + ".json")
            subprocess.run(["node", os.path.join(here, "node_modules", "lighthouse", "cli", "index.js"),
                            server.url(os.path.basename(page)), "--only-categories=" + ",".join(CATEGORIES),
                            "--chrome-path=" + chromium, "--chrome-flags=" + flags, "--output=json",
                            "--output-path=" + report, "--quiet"] + preset, check=True, timeout=300)
            with open(report) as f:
                results[form] = json.load(f)
        # The views beside the picture at a run's report and taken back
        # to a frame, in Lighthouse's snapshots of those moments.
        views = os.path.join(out, "views")
        subprocess.run(["node", os.path.join(here, "lighthouse_views.mjs"), chromium, server.url(os.path.basename(page)),
                        views, "--disable-gpu"] + (["--no-sandbox"] if os.geteuid() == 0 else []), check=True,
                       timeout=300)
        for moment in VIEWS:
            with open("%s-%s.json" % (views, moment)) as f:
                results[moment] = json.load(f)
    finally:
        server.stop()
    failed = 0
    for form in [form for form, _ in FORMS] + list(VIEWS):
        result = results[form]
        for name in CATEGORIES:
            category = result["categories"][name]
            score = round(category["score"] * 100)
            print("%s, %s: %d" % (form, name, score))
            if score != 100:
                failed += 1
                for ref in category["auditRefs"]:
                    audit = result["audits"][ref["id"]]
                    if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 1:
                        print("    %s: %s" % (ref["id"], audit["title"]))
    total = len(CATEGORIES) * (len(FORMS) + len(VIEWS))
    print("Lighthouse: %d of %d categories at 100" % (total - failed, total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
