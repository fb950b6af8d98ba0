#!/usr/bin/env python3
"""A speech-dispatcher of its own, for tests: the real server, with an
output module that writes each utterance it is given to a log, a line each,
instead of sounding it, once it has taken as long over it as a voice would
(at RATE characters a second; a few seconds for a long sentence), so that
what a client sends queues as it would before a listener, and an utterance
cut short is not in the log. Each line of a second log gives an utterance's
start (seconds of the system's clock, as time.time() reads it) and how long
it took, a third holds every utterance begun, cut or not. Its audio goes to
ALSA's null device, so no sound card is needed.

As a module:
    with LoggingSpeech(folder, rate=15) as speech:
        env = speech.env()           # SPEECHD_ADDRESS for the clients
        ...
        speech.utterances()          # what has been said so far, in order
        speech.timed()               # the same as (start, seconds, text)
        speech.begun()               # (start, text) of each begun, cut or not

As a command, for tests in other languages or run by hand:
    logging_speech.py FOLDER [RATE]
prints SPEECHD_ADDRESS=... and the log's path, then serves until it is
ended (SIGTERM or SIGINT).

Needs Debian's speech-dispatcher and speech-dispatcher-audio-plugins; the
constructor raises Unavailable where they are missing."""

import os
import shutil
import signal
import subprocess
import sys
import time

MODULES = "/usr/lib/speech-dispatcher-modules"


class Unavailable(Exception):
    pass


class LoggingSpeech:
    def __init__(self, folder, rate=15.0):
        if not shutil.which("speech-dispatcher") or not os.path.exists(os.path.join(MODULES, "sd_generic")):
            raise Unavailable("speech-dispatcher (with its generic module) is not installed")
        self.folder = os.path.abspath(folder)
        self.socket = os.path.join(self.folder, "speechd.sock")
        self.log = os.path.join(self.folder, "said.txt")
        self.timed_log = os.path.join(self.folder, "timed.txt")
        self.begun_log = os.path.join(self.folder, "begun.txt")
        conf = os.path.join(self.folder, "conf")
        os.makedirs(os.path.join(conf, "modules"), exist_ok=True)
        os.makedirs(os.path.join(self.folder, "home"), exist_ok=True)
        os.makedirs(os.path.join(self.folder, "log"), exist_ok=True)
        for log in (self.log, self.timed_log, self.begun_log):
            open(log, "w").close()
        say = os.path.join(self.folder, "say")
        with open(say, "w") as f:
            # As long as saying it would take, then one line in the log: an
            # utterance cut short (the server stops the module) is not in it.
            f.write('#!/bin/sh\n'
                    'text=$(printf \'%%s\' "$1" | tr -d "\\r" | tr "\\n" " ")\n'
                    'start=$(date +%%s.%%N)\n'
                    'printf \'%%s\\t%%s\\n\' "$start" "$text" >> %s\n'
                    'sleep "$(awk -v n="${#1}" -v r=%r \'BEGIN { print n / r }\')"\n'
                    'end=$(date +%%s.%%N)\n'
                    'printf \'%%s\\n\' "$text" >> %s\n'
                    'printf \'%%s\\t%%s\\t%%s\\n\' "$start" "$(awk -v a="$start" -v b="$end" \'BEGIN { printf "%%.3f", b - a }\')" '
                    '"$text" >> %s\n'
                    % (self.begun_log, float(rate), self.log, self.timed_log))
        os.chmod(say, 0o755)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write('CommunicationMethod "unix_socket"\n'
                    'SocketPath "%s"\n'
                    'AddModule "logger" "sd_generic" "logger.conf"\n'
                    'DefaultModule "logger"\n'
                    'DefaultLanguage "en"\n'
                    'AudioOutputMethod "alsa"\n'
                    'LogLevel 3\n'
                    'LogDir "%s"\n' % (self.socket, os.path.join(self.folder, "log")))
        with open(os.path.join(conf, "modules", "logger.conf"), "w") as f:
            # Whole utterances: no chunks at full stops or commas.
            f.write('GenericExecuteSynth "%s \\\'$DATA\\\'"\n'
                    'GenericMaxChunkLength 100000\n'
                    'GenericDelimiters "~"\n'
                    'GenericStripPunctChars ""\n'
                    'GenericLanguage "en" "en" "utf-8"\n'
                    'AddVoice "en" "MALE1" "logger"\n' % say)
        with open(os.path.join(self.folder, "home", ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        env = dict(os.environ, HOME=os.path.join(self.folder, "home"))
        env.pop("SPEECHD_ADDRESS", None)
        self.server_log = open(os.path.join(self.folder, "server.txt"), "wb")
        self.proc = subprocess.Popen(["speech-dispatcher", "-C", conf, "-S", self.socket, "-s", "-t", "0",
                                      "-L", os.path.join(self.folder, "log")],
                                     env=env, stdin=subprocess.DEVNULL, stdout=self.server_log,
                                     stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise Unavailable("speech-dispatcher did not start; see %s" % self.folder)
            time.sleep(0.05)

    def env(self):
        return {"SPEECHD_ADDRESS": "unix_socket:" + self.socket}

    def utterances(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return [line.strip() for line in f.read().splitlines()]

    def timed(self):
        """(start, seconds, text) of each utterance said whole, in order."""
        with open(self.timed_log, encoding="utf-8", errors="replace") as f:
            rows = [line.split("\t", 2) for line in f.read().splitlines()]
        return [(float(r[0]), float(r[1]), r[2].strip()) for r in rows if len(r) == 3]

    def begun(self):
        """(start, text) of each utterance begun, whether said whole or cut."""
        with open(self.begun_log, encoding="utf-8", errors="replace") as f:
            rows = [line.split("\t", 1) for line in f.read().splitlines()]
        return [(float(r[0]), r[1].strip()) for r in rows if len(r) == 2]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.server_log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class SilentServer:
    """A speech server that takes connections and never answers a word: a
    client that waits for it waits for ever."""

    def __init__(self, folder):
        import socket
        import threading
        self.socket_path = os.path.join(os.path.abspath(folder), "silent.sock")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.socket_path)
        self.listener.listen(8)
        self.taken = []
        threading.Thread(target=self._take, daemon=True).start()

    def _take(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.taken.append(conn)  # held open, never read or answered

    def env(self):
        return {"SPEECHD_ADDRESS": "unix_socket:" + self.socket_path}

    def stop(self):
        self.listener.close()
        for conn in self.taken:
            conn.close()


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    try:
        speech = LoggingSpeech(sys.argv[1], float(sys.argv[2]) if len(sys.argv) == 3 else 15.0)
    except Unavailable as e:
        print("unavailable: %s" % e, file=sys.stderr)
        return 77
    print("SPEECHD_ADDRESS=%s" % speech.env()["SPEECHD_ADDRESS"])
    print("log=%s" % speech.log, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        speech.proc.wait()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        speech.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
