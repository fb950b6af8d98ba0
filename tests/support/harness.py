"""What the real-window and the web-page tests share: the keys of the usual
runs, how a case fails, and how a table of cases is run and reported.

A case is a tuple whose first item is its name; the test's run_one(*case)
returns None when the case passed and the failure's detail when it did not.
With SLINGSHOT_STOP_AT_FAILURE=1 in the environment a table stops at its
first failure: the cases not yet started are not run (scripts/plant-faults
asks for it, where one failure is all it needs to know); with
SLINGSHOT_TEST_WORKERS=N it runs N cases side by side instead of the test's
own number."""

import concurrent.futures
import os
import sys
import threading
import traceback

FAST_DEFAULT = ["Return", "Return", "n", "Return", "Return"]  # speed up, small, fast, m3 mass 0
SLOW_DEFAULT = ["Return", "Return", "Return", "Return"]

# The exit status ctest counts as skipped.
SKIPPED = 77


def scaled_picture_tool(render):
    """The test tool, built beside the render tool, that draws a saved
    screen as the program's scaler shows it at a given size."""
    return os.path.join(os.path.dirname(os.path.abspath(render)), "tests", "scaled_picture")


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def failure_detail(error):
    """What a case's failure says: the expectation that failed, or the whole
    traceback of anything else that went wrong."""
    return str(error) if isinstance(error, Failure) else traceback.format_exc()


def file_name(case_name):
    """A case's name made fit for the name of the file its screen is kept in."""
    return "".join(c if c.isalnum() else "_" for c in case_name)[:60]


def command_line(usage, missing_tools):
    """The test's arguments without "-k WORDS", and WORDS (None without
    it). Ends the test with the usage when fewer than two arguments are
    given, and as skipped when missing_tools() names any."""
    args = sys.argv[1:]
    only = None
    if "-k" in args:
        at = args.index("-k")
        only = args[at + 1] if at + 1 < len(args) else ""
        del args[at:at + 2]
    if len(args) < 2:
        print(usage)
        sys.exit(2)
    missing = missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(SKIPPED)
    return args, only


_NOT_RUN = object()
_saying = threading.Lock()


def say(line):
    """Prints a line of a case's figures, or of the table's outcomes, whole:
    cases running side by side that print at once through one text stream
    can have it write a line twice."""
    with _saying:
        print(line, flush=True)


def run_cases(cases, run_one, workers, skipped=()):
    """Runs the cases side by side, prints each one's outcome in the table's
    order and a last line of the counts; returns the exit status."""
    failures = not_run = 0
    stop = threading.Event() if os.environ.get("SLINGSHOT_STOP_AT_FAILURE") == "1" else None
    workers = int(os.environ.get("SLINGSHOT_TEST_WORKERS") or workers)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(len(cases), workers))) as pool:
        futures = [pool.submit(_outcome, run_one, case, stop) for case in cases]
        for case, f in zip(cases, futures):
            detail = f.result()
            if detail is _NOT_RUN:
                not_run += 1
                continue
            say(("ok      " if detail is None else "FAILED  ") + case[0])
            if detail:
                failures += 1
                say("        " + detail.replace("\n", "\n        "))
    tail = ", %d skipped" % len(skipped) if skipped else ""
    tail += ", %d not run after the first failure" % not_run if not_run else ""
    print("%d passed, %d failed%s" % (len(cases) - failures - not_run, failures, tail))
    return 1 if failures else 0


def _outcome(run_one, case, stop):
    if stop is not None and stop.is_set():
        return _NOT_RUN
    try:
        detail = run_one(*case)
    except Exception as e:  # noqa: BLE001 - every failure is reported by case
        detail = failure_detail(e)
    if detail is not None and stop is not None:
        stop.set()
    return detail
