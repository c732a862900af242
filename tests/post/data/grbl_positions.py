#!/usr/bin/python3
"""Runs a G-code program through Grbl 1.1h's simulator line by line and prints where the machine
stands after each line, in work coordinates, as the controller's status report gives them.

Run: /usr/bin/python3 grbl_positions.py GRBL_SIM PROGRAM   (the reader tests write PROGRAM)

One output line per program line: "X Y Z MX MY MZ", the work position (the status report's WPos)
and the machine position (MPos) after the line's motion has ended, or "error N" when the
controller refused the line. The simulator runs in a fresh folder of
its own (it keeps its settings there), with fast rapids so that the moves end quickly. Every wait
gives up after a minute. On a loaded machine the simulator has been seen to stop answering for good
in the middle of a run, or to refuse one of the valid settings below: such a run is made again from
the start with a fresh simulator, at most five times, and only a whole run is printed.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

WAIT = 60.0
ATTEMPTS = 5


class Stalled(Exception):
    """The simulator stopped answering."""


class Sim:
    def __init__(self, program, folder):
        self.proc = subprocess.Popen(["stdbuf", "-i0", "-o0", program, "-n", "-s", "/dev/null", "-b", "/dev/null"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=folder)
        self.buffer = b""

    def send(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def line(self, timeout=WAIT):
        """The next line from the controller, or None when none came in time."""
        end = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    raise Stalled("grbl-sim stopped")
                self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\n", 1)
        return text.decode(errors="replace").strip()

    def answer(self, text):
        """Sends one line and returns "ok" or "error:N", passing over other messages."""
        self.send(text + "\n")
        while True:
            reply = self.line()
            if reply is None:
                raise Stalled("no answer to " + text)
            if reply == "ok" or reply.startswith("error:"):
                return reply

    def position(self, kind):
        """The status report's WPos or MPos, as the report mask ($10) is set.

        The simulator's serial "interrupt" and the firmware's loop run as two threads that share
        the real-time request flags without a lock, so on a loaded machine a request can be lost:
        one that goes unanswered for a while is sent again."""
        end = time.monotonic() + WAIT
        while True:
            self.send("?")
            reply = self.line(min(2.0, max(0.0, end - time.monotonic())))
            while reply is not None and not reply.startswith("<"):
                reply = self.line(min(2.0, max(0.0, end - time.monotonic())))
            if reply is None:
                if time.monotonic() >= end:
                    raise Stalled("no status report")
                continue
            if reply.startswith("<"):
                for field in reply.strip("<>").split("|"):
                    if field.startswith(kind + ":"):
                        return field[len(kind) + 1:].split(",")

    def close(self):
        try:
            self.send("\x06")
        except OSError:
            pass  # it has already gone
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def run(program, lines):
    """The output lines of one whole run, or Stalled."""
    folder = tempfile.mkdtemp()
    sim = Sim(program, folder)
    out = []
    try:
        while True:
            greeting = sim.line()
            if greeting is None:
                raise Stalled("no greeting")
            if greeting.startswith("Grbl"):
                break
        # A first start without settings may report an error once; let it pass.
        while sim.line(0.5) is not None:
            pass
        for setting in ["$10=0", "$110=20000", "$111=20000", "$112=20000", "$120=5000", "$121=5000", "$122=5000"]:
            reply = sim.answer(setting)
            if reply != "ok":
                # These settings are all valid: a refusal means the line reached the controller
                # damaged, which a loaded machine has been seen to do. Start again.
                raise Stalled("setting refused: %s (%s)" % (setting, reply))
        for line in lines:
            reply = sim.answer(line)
            if reply != "ok":
                out.append("error " + reply[6:])
                continue
            # A dwell of no time waits until every planned move has ended.
            sim.answer("G4P0")
            work = sim.position("WPos")
            sim.answer("$10=1")
            machine = sim.position("MPos")
            sim.answer("$10=0")
            out.append(" ".join(work + machine))
        return out
    finally:
        sim.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    lines = open(sys.argv[2]).read().split("\n")
    for attempt in range(ATTEMPTS):
        try:
            print("\n".join(run(sys.argv[1], lines)))
            return
        except Stalled as e:
            print("attempt %d: %s" % (attempt + 1, e), file=sys.stderr)
    raise SystemExit("grbl-sim stalled in every attempt")


main()
