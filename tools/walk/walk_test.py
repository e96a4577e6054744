#!/usr/bin/env python3
"""Checks of the walk's own logic against a stand-in program (no window, no X server): the press that closes the
program accepts its end at any point of the press, however few frames saw the key, and the run's result is then
the program's exit code and its closing lines; any other press that meets the program's end fails the run.
Run by ctest (tests/screen_walk) and by hand: python3 tools/walk/walk_test.py"""
import os
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import walk  # noqa: E402


class StandIn:
    """The program as the walk sees it: its log and its exit. A key down is seen by `frames` frames (logged as the
    menus log a held control), then the program ends with `code`, writing the closing lines when `closing`; no
    frame ever sees the key come up, as on a machine that draws a frame or two a second."""

    def __init__(self, log_path, frames, code=0, closing=True):
        self.log_path, self.frames, self.code, self.closing = log_path, frames, code, closing
        self.returncode = None

    def write(self, line):
        with open(self.log_path, "a") as f:
            f.write(line + "\n")

    def xdotool(self, *words, capture=False):
        if words[0] == "keydown" and self.returncode is None:
            bit = next(walk.BITS[c] for c, k in walk.KEYS.items() if k == words[1])
            for frame in range(self.frames):
                self.write(f"[12:00:{frame + 1:06.3f}] debug: Menu input: held 0x{bit:x}")
            if self.closing:
                self.write("[12:00:09.000] info: State hash: 0123456789abcdef")
                self.write("[12:00:09.100] info: Audio output: 0 underruns")
            self.returncode = self.code
        return "" if capture else None

    def poll(self):
        return self.returncode

    def terminate(self):
        self.returncode = -15

    def wait(self, timeout=None):
        return self.returncode


class LastPressTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.args = types.SimpleNamespace(out=self.folder.name, timeout=2.0, tries=2, press_frames=90, settle=0.0,
                                          verbose=False)

    def tearDown(self):
        self.folder.cleanup()

    def run_with(self, frames, code=0, closing=True):
        r = walk.Run("menus", "en", self.args, ":0", [])
        program = StandIn(os.path.join(r.out, "log.txt"), frames, code, closing)
        r.proc, r.xdotool = program, program.xdotool
        return r

    def test_the_closing_press_accepts_the_end_and_the_run_is_the_programs_exit(self):
        # Frames that saw the key down, none that saw it up: seen by one, seen by none, seen by several.
        for frames in (1, 0, 3):
            with self.subTest(frames=frames):
                r = self.run_with(frames)
                self.assertIsNone(r.press("a", note="exit game", ends=True))
                self.assertEqual(r.held, set())
                self.assertEqual(r.finish(), 0)
                r.stop()

    def test_after_the_closing_press_a_failed_exit_or_a_missing_closing_line_still_fails(self):
        r = self.run_with(1, code=1)
        r.press("a", ends=True)
        self.assertEqual(r.finish(), 1)
        r.stop()
        r = self.run_with(1, closing=False)
        r.press("a", ends=True)
        with self.assertRaisesRegex(walk.WalkError, "closing line"):
            r.finish()
        r.stop()

    def test_any_other_press_that_meets_the_end_fails(self):
        for expect in (None, "mode select"):
            with self.subTest(expect=expect):
                r = self.run_with(1)
                with self.assertRaisesRegex(walk.ProgramEnded, r"the program ended \(exit code 0\)"):
                    r.press("a", expect=expect)
                r.stop()


if __name__ == "__main__":
    unittest.main()
