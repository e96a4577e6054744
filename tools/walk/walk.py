#!/usr/bin/env python3
"""The walk: the real program in a window under Xvfb (OpenGL through Mesa), driven by a pad script through every
front-end screen, a whole Survival game to its results and boards, and twenty seconds and more of play in each mode
0 to 7 with a pause and a resume, in English and German. Screenshots of the screen are taken every `--interval`
seconds while each run lasts; they go to build/test-output/walk/<language>/<run>/, with the run's pad script, its
log and a timeline of what the script does at which frame.

Frames are counted by the program and screenshots by the clock, so every screen is held long enough for several
shots whatever the frame rate. Usage (from the source folder, after a build):

    python3 tools/walk/walk.py                      # everything, English and German
    python3 tools/walk/walk.py --lang en --runs menus mode3
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LANGUAGES = {"en": 1, "de": 3}
HOLD = 6  # frames a button stays down


class Script:
    """A pad script built step by step: presses at the current frame, then a wait."""

    def __init__(self, gap):
        self.frame = 0
        self.gap = gap
        self.lines = []
        self.timeline = []

    def note(self, text):
        self.timeline.append(f"{self.frame:6d}  {text}")

    def wait(self, frames):
        self.frame += frames

    def press(self, button, note=None, pad=0, wait=None):
        if note:
            self.note(note)
        self.lines.append(f"{self.frame} {pad} {button} 1")
        self.lines.append(f"{self.frame + HOLD} {pad} {button} 0")
        self.wait(self.gap if wait is None else wait)

    def presses(self, button, count, note=None):
        for i in range(count):
            self.press(button, note if i == 0 else None, wait=HOLD * 4)
        self.wait(self.gap)

    def stick(self, axis, value, frames, note=None):
        if note:
            self.note(note)
        self.lines.append(f"{self.frame} 0 {axis} {value}")
        self.wait(frames)
        self.lines.append(f"{self.frame} 0 {axis} 0")

    def play(self, seconds, note):
        """Flies in circles and fires, so the arena, the enemies and the blasts are all on show."""
        self.note(note)
        end = self.frame + int(seconds * 60)
        step = 0
        directions = [(1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1), (0.7, -0.7)]
        while self.frame < end:
            lx, ly = directions[step % 8]
            rx, ry = directions[(step + 3) % 8]
            for axis, value in (("lx", lx), ("ly", ly), ("rx", rx), ("ry", ry)):
                self.lines.append(f"{self.frame} 0 {axis} {value}")
            step += 1
            self.frame += 30
        for axis in ("lx", "ly", "rx", "ry"):
            self.lines.append(f"{self.frame} 0 {axis} 0")

    def text(self):
        return "# The walk's pad script (tools/walk/walk.py).\n" + "\n".join(self.lines) + "\n"


def menus_script(gap):
    s = Script(gap)
    s.wait(300)
    s.press("a", "boot screens end: start menu", wait=max(gap, 150))  # it takes no input while it slides in
    s.presses("dpad_down", 5, "start menu: to Exit game")
    s.press("a", "exit confirmation")
    s.press("b", "back to the start menu")
    s.presses("dpad_up", 2, "start menu: to Achievements")
    s.press("a", "achievements panel (system panel)")
    s.press("b", "B closes the panel")
    s.presses("dpad_up", 3, "start menu: to Select mode")
    s.press("a", "mode select")
    s.press("x", "mode information page from the mode select")
    s.press("b", "back to the mode select")
    s.press("y", "score view, friends page (a fresh profile: an empty board)")
    s.press("x", "score view, around the player")
    s.press("x", "score view, from the top")
    s.press("y", "back to the mode select")
    s.press("dpad_down", "mode select: a locked mode's panel (progress and hint)")
    s.press("dpad_up", "mode select: Survival")
    s.press("a", "mode information page before a first game")
    s.press("a", "Survival starts", wait=240)
    s.play(20, "play")
    s.press("start", "pause menu")
    s.press("dpad_down", "pause menu: Options")
    s.press("a", "options in game")
    s.press("b", "back to the pause menu")
    s.presses("dpad_up", 1, "pause menu: Resume")
    s.press("a", "resumed", wait=60)
    s.play(105, "play to the end of the clock")
    s.wait(600)
    s.note("game over: the profile prompt and the results")
    s.wait(300)
    s.press("a", "results accept (a prompt still up takes it)")
    s.wait(gap)
    s.press("b", "back: mode select with the new progress")
    s.press("b", "start menu")
    s.presses("dpad_down", 2, "start menu: to Leaderboards")
    s.press("a", "leaderboard mode list")
    s.press("a", "score view of Survival: the player's row")
    s.press("a", "gamer card of the row (system panel)")
    s.press("b", "B closes the gamer card")
    s.press("x", "around the player")
    s.press("x", "from the top")
    s.press("b", "leaderboard mode list")
    s.press("b", "start menu")
    s.presses("dpad_down", 2, "start menu: to Options")
    s.press("a", "options")
    s.press("a", "mode list")
    s.presses("dpad_down", 2, "mode list: third mode")
    s.press("a", "mode information page from the mode list")
    s.press("b", "mode list")
    s.press("b", "options")
    s.press("dpad_down", "options: Controls")
    s.press("a", "controls page")
    s.press("b", "options")
    s.press("dpad_down", "options: Sound and display")
    s.press("a", "sound and display page")
    s.press("b", "options")
    s.press("dpad_down", "options: scrolling text")
    s.press("a", "scrolling text", wait=gap * 2)
    s.press("b", "options")
    s.press("b", "start menu")
    s.presses("dpad_up", 3, "start menu: to Players")
    s.press("a", "player set-up screen")
    s.press("a", "player set-up: pad 1 joins", pad=1)
    s.press("b", "leave confirmation")
    s.press("a", "stay")
    s.press("b", "leave confirmation")
    s.press("dpad_down", "leave")
    s.press("a", "start menu")
    s.wait(gap)
    return s


def mode_script(mode, gap):
    s = Script(gap)
    if mode >= 6:
        s.lines.append("0 1 lx 0")  # the second player's pad, connected from the start
    s.note(f"mode {mode} starts at start-up")
    s.wait(240)
    s.play(12, "play")
    s.press("start", "pause menu")
    s.press("a", "resumed", wait=30)
    s.play(12, "play")
    s.wait(gap)
    return s


def start_xvfb():
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    return proc, f":{number}"


def run(name, script, extra, lang, args, display):
    out = os.path.join(args.out, lang, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with open(os.path.join(out, "input.txt"), "w") as f:
        f.write(script.text())
    with open(os.path.join(out, "timeline.txt"), "w") as f:
        f.write("\n".join(script.timeline) + "\n")
    command = [os.path.join(args.build, "ozu_recompiled"), f"--game_data_root={args.build}/game",
               f"--user_data_root={out}/user", f"--log_file={out}/log.txt", "--gpu_plugin=opengl",
               f"--input_script={out}/input.txt", f"--max_frames={script.frame}", "--random_seed=1",
               f"--console_language={LANGUAGES[lang]}", "--console_friends=Bea,Cyd"] + extra
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    print(f"{lang}/{name}: {script.frame} frames", flush=True)
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shot = 0
    started = time.monotonic()
    try:
        shot = shoot(proc, out, args.interval, display)
    finally:
        if proc.poll() is None:
            proc.terminate()
            proc.wait()
    seconds = time.monotonic() - started
    print(f"{lang}/{name}: exit {proc.returncode}, {shot} shots in {seconds:.0f} s", flush=True)
    return proc.returncode


def shoot(proc, out, interval, display):
    shot = 0
    while proc.poll() is None:
        time.sleep(interval)
        if proc.poll() is not None:
            break
        shot += 1
        subprocess.run(["import", "-display", display, "-window", "root",
                        os.path.join(out, f"{shot:04d}.png")], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shot


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lang", nargs="+", default=["en", "de"], choices=sorted(LANGUAGES))
    parser.add_argument("--runs", nargs="+", default=["menus"] + [f"mode{m}" for m in range(8)])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=None)
    parser.add_argument("--interval", type=float, default=1.5, help="seconds between screenshots")
    parser.add_argument("--gap", type=int, default=90, help="frames between two steps of the front-end walk")
    parser.add_argument("--display", help="an X display to use (default: an Xvfb of the walk's own)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "test-output", "walk"))
    xvfb, display = (None, args.display) if args.display else start_xvfb()
    # Interrupted, the walk still ends its Xvfb and the program it runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failed = 0
    try:
        for lang in args.lang:
            for name in args.runs:
                if name == "menus":
                    failed += run(name, menus_script(args.gap), [], lang, args, display) != 0
                elif name.startswith("mode") and name[4:].isdigit() and 0 <= int(name[4:]) <= 7:
                    mode = int(name[4:])
                    extra = [f"--start_mode={mode}"]
                    if mode >= 6:  # two-player modes: pad 1 plays too
                        extra.append("--console_users=Pilot:online,Wing:online")
                    failed += run(name, mode_script(mode, args.gap), extra, lang, args, display) != 0
                else:
                    sys.exit(f"unknown run: {name}")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    print(f"screenshots in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
