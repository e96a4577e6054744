#!/usr/bin/env python3
"""The walk: the real program in a window under Xvfb (OpenGL through Mesa), played as a person would through every
front-end screen, a whole Survival game to its results and boards, and twenty seconds and more of play in each mode
0 to 7 with a pause and a resume, in English and German (French on request: `--lang fr`).

The walk follows the screens the program names in its log ("Screen: start menu", "System panel ... shown", ...):
after each press it waits for the line of the screen it expects before it goes on, so it keeps its place however
slowly the machine draws. A screen that does not come within `--timeout` seconds ends the run with a message that
names it. The front end is walked by keyboard (keys sent to the window with xdotool); the mode runs are driven by a
pad script (`--input_script`), whose frames follow the round from start-up.

Pictures go to build/test-output/walk/<language>/<run>/, numbered and named after what they show, beside the run's
log (`log.txt`) and `steps.txt` (what was pressed, what was waited for, which picture was taken). Usage (from the
source folder, after a build):

    python3 tools/walk/walk.py                      # everything, English and German
    python3 tools/walk/walk.py --lang en --runs menus mode3
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LANGUAGES = {"en": 1, "de": 3, "fr": 4}
WINDOW_NAME = "ozu_recompiled"

# Pad controls by key position, as the program's keyboard maps them onto pad 0.
KEYS = {"a": "Return", "b": "BackSpace", "x": "x", "y": "y", "start": "space", "back": "Escape",
        "up": "i", "down": "k", "left": "j", "right": "l"}
# The eight directions of a circle, as keys of the left stick (WASD) and of the right stick (the arrows).
MOVE = [("d",), ("d", "w"), ("w",), ("w", "a"), ("a",), ("a", "s"), ("s",), ("s", "d")]
AIM = {"w": "Up", "a": "Left", "s": "Down", "d": "Right"}

PAD_HOLD = 6  # frames a scripted button stays down

# The menu framework's bit of each control, as its debug line "Menu input: held 0x..." shows the controls down.
BITS = {"a": 0x2, "b": 0x40, "back": 0x40, "x": 0x800, "y": 0x1000, "start": 0x1,
        "up": 0x4, "down": 0x8, "left": 0x10, "right": 0x20}
HELD_LINE = re.compile(r"^\[(\d+):(\d+):([\d.]+)\].*Menu input: held 0x([0-9a-f]+)")
SCREEN_LINE = re.compile(r"\] Screen: ")
NEEDED = {"xdotool": "xdotool", "import": "imagemagick", "Xvfb": "xvfb"}


class WalkError(Exception):
    pass


class ProgramEnded(WalkError):
    """The program ended while the walk waited on it: a fault, except after the press that closes it."""


class LogFollower:
    """Reads the program's log as it grows. `mark` remembers where the log stood; `wait` looks for a line after
    the mark, so a press is matched only by what it caused."""

    def __init__(self, path):
        self.path = path
        self.data = b""
        self.text = ""
        self.marked = 0

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(len(self.data))
                self.data += f.read()
        except FileNotFoundError:
            pass
        # Only whole lines: the program may be half-way through writing the last one.
        self.text = self.data[:self.data.rfind(b"\n") + 1].decode("utf-8", errors="replace")
        return self.text

    def mark(self):
        self.marked = len(self.read())

    def lines_from(self, position):
        """The whole lines from `position` on, and the position after them."""
        text = self.read()
        return text[position:].splitlines(), len(text)

    def find(self, pattern):
        match = re.search(pattern, self.read()[self.marked:], re.MULTILINE)
        if match:
            self.marked += match.end()
        return match


class Run:
    def __init__(self, name, lang, args, display, extra):
        self.name = name
        self.lang = lang
        self.args = args
        self.display = display
        self.out = os.path.join(args.out, lang, name)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.log = LogFollower(os.path.join(self.out, "log.txt"))
        self.steps = open(os.path.join(self.out, "steps.txt"), "w")
        self.shots = 0
        self.started = time.monotonic()
        self.extra = extra
        self.proc = None
        self.held = set()
        self.cursor = None  # the item the menu's cursor is on, once a move has shown it
        self.frame_period = None  # seconds a frame takes, from the times of the held-control lines
        self.last_press = None

    def scale(self):
        """How much slower than sixty frames a second the program draws (1 when not slower or not known yet): every
        wait of the walk is given in seconds of the game at full speed and stretched by this."""
        return max(1.0, (self.frame_period or 0.0) * 60.0)

    def limit(self, seconds):
        return seconds * self.scale()

    # ---- the program ----

    def start(self, script=None):
        command = [os.path.join(self.args.build, "ozu_recompiled"), f"--game_data_root={self.args.build}/game",
                   f"--user_data_root={self.out}/user", f"--log_file={self.out}/log.txt", "--gpu_plugin=opengl",
                   "--random_seed=1", f"--console_language={LANGUAGES[self.lang]}",
                   "--console_friends=Bea,Cyd", "--log_level=debug"] + self.extra
        if script is not None:
            path = os.path.join(self.out, "input.txt")
            with open(path, "w") as f:
                f.write(script.text())
            command += [f"--input_script={path}", f"--max_frames={script.frame}"]
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")
        self.step("start: " + " ".join(command[1:]))
        self.proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def focus(self):
        """Gives the program's window the keyboard (there is no window manager to do it)."""
        # No frame has been drawn yet to tell how slow the machine is: a start-up gets five timeouts.
        deadline = time.monotonic() + 5 * self.args.timeout
        while time.monotonic() < deadline:
            self.check_alive("its window")
            found = self.xdotool("search", "--name", WINDOW_NAME, capture=True).split()
            if found:
                self.xdotool("windowfocus", found[0])
                self.xdotool("mousemove", "--window", found[0], "10", "10")
                return
            time.sleep(0.5)
        raise WalkError(f"no window named {WINDOW_NAME} within {5 * self.args.timeout:.0f} s")

    def check_alive(self, waiting_for):
        if self.proc.poll() is not None:
            raise ProgramEnded(f"the program ended (exit code {self.proc.returncode}) while the walk waited for "
                            f"{waiting_for}")

    def finish(self, timeout=None):
        """Waits for the program to end on its own; the exit code is the run's result."""
        deadline = time.monotonic() + self.limit(timeout or self.args.timeout)
        while self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        if self.proc.poll() is None:
            raise WalkError(f"the program did not end within {timeout or self.args.timeout:.0f} s")
        time.sleep(0.2)
        for line in ("State hash: ", "Audio output: "):
            if line not in self.log.read():
                raise WalkError(f"the log has no closing line \"{line.strip()}\"")
        self.step(f"program ended, exit code {self.proc.returncode}")
        return self.proc.returncode

    def stop(self):
        for key in list(self.held):
            self.key_up(key)
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.steps.close()

    # ---- following the log ----

    def step(self, text):
        line = f"{time.monotonic() - self.started:7.1f}  {text}"
        self.steps.write(line + "\n")
        self.steps.flush()
        if self.args.verbose:
            print(f"  {self.lang}/{self.name} {line}", flush=True)

    def wait_for(self, what, pattern=None, timeout=None, shoot_every=None):
        """Waits for a log line after the last mark: a screen by name, or a pattern. Pictures may be taken while
        it waits (a screen that comes and goes on its own, like the profile prompt)."""
        pattern = pattern or rf"Screen: {re.escape(what)}\b"
        timeout = timeout or self.args.timeout
        began = time.monotonic()
        next_shot = time.monotonic() + self.limit(shoot_every) if shoot_every else None
        while True:
            match = self.log.find(pattern)
            if match:
                self.step(f"  saw {match.group(0)!r}")
                return match
            self.check_alive(f"\"{what}\"")
            if time.monotonic() - began > self.limit(timeout):
                raise WalkError(f"waited {time.monotonic() - began:.0f} s for \"{what}\" and the log does not show it")
            if next_shot and time.monotonic() >= next_shot:
                self.shot(f"waiting-{re.sub(r'[^a-z0-9]+', '-', what.lower())}")
                next_shot += self.limit(shoot_every)
            time.sleep(0.1)

    # ---- keys ----

    def xdotool(self, *words, capture=False):
        result = subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=self.display),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return result.stdout if capture else None

    def key_down(self, key):
        self.xdotool("keydown", key)
        self.held.add(key)

    def key_up(self, key):
        self.xdotool("keyup", key)
        self.held.discard(key)

    def press(self, control, expect=None, note=None, pattern=None, timeout=None, shoot_every=None, ends=False):
        """One press of a pad control by its key, held down until the program's frames have seen it (the menu
        framework's "Menu input: held" lines) and, with `expect` (a screen) or `pattern`, until that shows in the
        log; then let go until the frames see the key up, so the next press is a new one. A press that the frames
        saw for `--press_frames` frames without opening any screen (one that took no input yet) is pressed again.
        In play, where the menus log no controls, the key is held until the pattern shows. Returns the match.
        With `ends` the press closes the program: its end, at any point of the press, completes the press (the
        caller then checks the exit code and the closing lines)."""
        if ends:
            try:
                return self.press(control, expect, note, pattern, timeout, shoot_every)
            except ProgramEnded:
                for key in list(self.held):
                    self.key_up(key)
                self.step(f"  the program ended on the press of {control}")
                return None
        self.check_alive(f"a press of {control}")
        self.step(f"press {control}" + (f": {note}" if note else ""))
        what = expect or pattern or f"the frames to see {control}"
        pattern = pattern or (rf"Screen: {re.escape(expect)}\b" if expect else None)
        bit, key = BITS[control], KEYS[control]
        timeout = timeout or self.args.timeout
        for attempt in range(1, self.args.tries + 1):
            self.log.mark()
            position = self.log.marked
            seen, times, match, other_screen = 0, [], None, False
            began = time.monotonic()
            next_shot = began + self.limit(shoot_every) if shoot_every else None
            self.key_down(key)
            try:
                while True:
                    lines, position = self.log.lines_from(position)
                    for line in lines:
                        held = HELD_LINE.search(line)
                        if held and int(held.group(4), 16) & bit:
                            seen += 1
                            times.append(int(held.group(1)) * 3600 + int(held.group(2)) * 60 + float(held.group(3)))
                        if pattern and not match and re.search(pattern, line):
                            match = re.search(pattern, line)
                        elif SCREEN_LINE.search(line):
                            other_screen = True
                    if match or (not pattern and seen):
                        break
                    if pattern and seen >= self.args.press_frames and not other_screen:
                        break  # the frames saw the press and nothing came of it
                    self.check_alive(f"\"{what}\"")
                    if time.monotonic() - began > self.limit(timeout):
                        raise WalkError(f"held {control} {time.monotonic() - began:.0f} s ({seen} frames saw it) "
                                        f"waiting for \"{what}\" and the log does not show it")
                    if next_shot and time.monotonic() >= next_shot:
                        self.shot(f"waiting-{re.sub(r'[^a-z0-9]+', '-', what.lower())}", settle=False)
                        next_shot += self.limit(shoot_every)
                    time.sleep(0.1)
                if len(times) >= 2 and times[-1] > times[0]:
                    self.frame_period = (times[-1] - times[0]) / (len(times) - 1)
            finally:
                self.key_up(key)
            if seen:
                self.wait_released(bit, position)
            self.last_press = time.monotonic()
            if match:
                self.step(f"  saw {match.group(0)!r} ({seen} frames saw the press)")
            if match and (other_screen or SCREEN_LINE.search(match.string)):
                self.cursor = None
            if match or not pattern:
                if not pattern:
                    self.step(f"  {seen} frames saw the press")
                self.log.marked = max(self.log.marked, position)
                return match
            self.step(f"  {seen} frames saw {control} and no \"{what}\" came: pressing again (try {attempt + 1})")
        raise WalkError(f"pressed {control} {self.args.tries} times and \"{what}\" did not come")

    def wait_released(self, bit, position):
        """Waits for a frame that sees the control up. A screen that logs no controls (play) shows none: the wait
        ends once no frame has logged for a while."""
        quiet_since = time.monotonic()
        while True:
            lines, position = self.log.lines_from(position)
            for line in lines:
                held = HELD_LINE.search(line)
                if held:
                    if not int(held.group(4), 16) & bit:
                        return
                    quiet_since = time.monotonic()
            if time.monotonic() - quiet_since > 2.0 + 3 * (self.frame_period or 0.0):
                return
            self.check_alive("a key to come up")
            time.sleep(0.1)

    def select(self, item, note=None):
        """Moves the menu's cursor to an item with the d-pad, following the log's "Menu cursor: item n" lines: a
        press the frames did not act on is pressed again, one too many is undone."""
        if note:
            self.step(f"select item {item}: {note}")
        for attempt in range(16):
            if self.cursor == item:
                return
            control = "down" if self.cursor is None or self.cursor < item else "up"
            match = self.press(control, pattern=r"Menu cursor: item (\d+)")
            self.cursor = int(match.group(1))
            self.step(f"  {control}: cursor on item {self.cursor}")
        raise WalkError(f"the menu's cursor did not reach item {item} (last seen on {self.cursor})")

    def settle(self, seconds=None):
        """Gives a new screen its time to fade in: `--settle` seconds of the game at full speed."""
        time.sleep(self.limit(self.args.settle if seconds is None else seconds))

    def read_since_mark(self):
        return self.log.read()[self.log.marked:]

    def shot(self, name, settle=True):
        """A picture of the screen; after a press, once the screen has had `--settle` to fade in."""
        if settle and self.last_press is not None:
            rest = self.limit(self.args.settle) - (time.monotonic() - self.last_press)
            if rest > 0:
                time.sleep(rest)
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:03d}-{name}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.step(f"  picture {os.path.basename(path)}")

    def fly(self, seconds, name, until=None, timeout=None, fire=True):
        """Flies in circles and fires the other way round, so the arena, the enemies and the blasts all show.
        With `until`, flies until that log pattern shows (within `timeout`) rather than for `seconds`."""
        self.step(f"fly: {name}")
        self.log.mark()
        end = time.monotonic() + self.limit(timeout if until else seconds)
        next_shot = time.monotonic() + self.args.play_shots
        turn = 0
        try:
            while time.monotonic() < end:
                want = set(MOVE[turn % 8]) | ({AIM[k] for k in MOVE[(turn + 4) % 8]} if fire else set())
                for key in sorted(self.held - want):
                    self.key_up(key)
                for key in sorted(want - self.held):
                    self.key_down(key)
                turn += 1
                time.sleep(0.5)
                if time.monotonic() >= next_shot:
                    self.shot(name)
                    next_shot += self.args.play_shots
                if until and self.log.find(until):
                    self.step(f"  saw {until!r}")
                    return
                self.check_alive(f"the end of \"{name}\"")
        finally:
            for key in sorted(self.held):
                self.key_up(key)
        if until:
            raise WalkError(f"flew {timeout:.0f} s waiting for \"{until}\" and the log does not show it")


# ---- the front end, by keyboard ----

def walk_menus(r):
    r.start()
    r.focus()
    r.wait_for("boot splash")
    r.settle()
    r.shot("boot-image")
    r.press("a", expect="boot logo", note="skips the first boot screen")
    r.settle()
    r.shot("boot-logo")
    r.press("a", expect="start menu", note="skips the logo")
    r.shot("start-menu")

    r.select(5, "Exit game")
    r.press("a", expect="exit confirmation")
    r.shot("exit-confirmation")
    r.press("b", expect="start menu")
    r.select(3, "Achievements")
    r.shot("start-menu-achievements")
    r.press("a", pattern=r"System panel \d+ shown", note="achievements")
    r.shot("achievements-panel")
    r.press("b", pattern=r"System panel closed", note="B closes the panel")
    r.shot("achievements-closed")

    r.select(0, "Play")
    r.press("a", expect="mode select", timeout=r.args.timeout, shoot_every=1.5)  # a first profile prompt
    r.shot("mode-select")
    r.press("x", expect="mode information")
    r.shot("mode-information")
    r.press("b", expect="mode select")
    r.press("y", expect="score view")
    r.shot("score-view-friends")
    shoot_next_pages(r, "score-view")
    r.press("y", expect="mode select")
    r.press("a", expect="mode information")
    r.shot("mode-information-before-game")
    r.press("a", pattern=r"Round started: mode \d+", note="the game starts")
    r.shot("survival-start")

    r.fly(20, "survival")
    r.press("start", pattern=r"Game paused", note="pause")
    r.shot("pause-menu")
    r.select(1, "Options")
    r.press("a", expect="options", note="options in game")
    r.shot("pause-options")
    r.press("b", expect="pause menu")
    r.select(4, "Quit game")
    r.press("a", expect="quit confirmation")
    r.shot("quit-confirmation")
    r.press("b", expect="pause menu", note="stay")
    if r.args.quick:
        r.select(4, "Quit game")
        r.press("a", expect="quit confirmation")
        r.select(1, "Yes")
        r.press("a", expect="mode select", note="quit the game")
        r.press("b", expect="start menu")
        return walk_menus_after_game(r)
    r.select(0, "Resume")
    r.press("a", expect="play", note="resume")
    r.shot("resumed")
    # Without firing the ship soon meets an enemy, and Survival has no spare ship: the game ends without waiting
    # for its clock.
    r.fly(0, "survival", until=r"Game over: mode", timeout=max(r.args.timeout, 1800), fire=False)
    # No new mark: the results may follow the game over in the same lines.
    r.wait_for("results", timeout=max(r.args.timeout, 120), shoot_every=1.0)  # the profile prompt comes first
    for i in range(4):
        r.settle()
        r.shot("results")
    r.press("a", expect="mode select", note="accept the results")
    r.shot("mode-select-after-game")  # the locked modes' panels show their progress
    r.press("b", expect="start menu")
    return walk_menus_after_game(r)


def shoot_next_pages(r, prefix):
    """X turns a score view from the friends' page to the one around the player, then to the top scores."""
    for page in ("around", "top"):
        r.press("x")
        r.shot(f"{prefix}-{page}")


def walk_menus_after_game(r):
    r.select(2, "Leaderboards")
    r.press("a", expect="leaderboard modes")
    r.shot("leaderboard-modes")
    r.press("a", expect="score view", note="Survival's board")
    r.shot("leaderboard-survival")
    # The gamer card of the player's row closes with B, with Back (Escape) and with A.
    for close, note in (("b", "B closes the gamer card"), ("back", "Escape closes the gamer card"),
                        ("a", "A confirms the gamer card")):
        r.press("a", pattern=r"System panel \d+ shown", note="gamer card")
        r.shot("gamer-card")
        r.press(close, pattern=r"System panel closed", note=note)
        r.shot(f"gamer-card-closed-by-{close}")
    shoot_next_pages(r, "leaderboard-survival")
    r.press("b", expect="leaderboard modes")
    r.press("b", expect="start menu")

    r.select(4, "Options")
    r.press("a", expect="options")
    r.shot("options")
    r.press("a", expect="mode list")
    r.shot("mode-list")
    r.select(2, "the third mode")
    r.press("a", expect="mode information")
    r.shot("mode-information-from-list")
    r.press("b", expect="mode list")
    r.press("b", expect="options")
    r.select(1, "Controls")
    r.press("a", expect="controls")
    r.shot("controls")
    r.press("b", expect="options")
    r.select(2, "Sound and display")
    r.press("a", expect="sound and display")
    r.shot("sound-and-display")
    r.press("b", expect="options")
    r.select(3, "Scrolling text")
    r.press("a", expect="scrolling text")
    for i in range(3):
        r.shot("scrolling-text")
        r.settle(2)
    r.press("b", expect="options")
    r.press("b", expect="start menu")

    r.select(1, "Players")
    r.press("a", expect="player set-up")
    r.shot("player-set-up")
    r.press("right", note="a mode cell to the right")
    r.shot("player-set-up-cell")
    r.press("b", expect="start menu", note="alone on the set-up screen, B leaves")

    r.select(5, "Exit game")
    r.press("a", expect="exit confirmation")
    r.select(1, "Yes")
    r.shot("exit-confirmation-yes")
    r.press("a", note="exit game", ends=True)
    return r.finish()


# ---- the modes, by pad script ----

class Script:
    """A pad script built step by step: presses at the current frame, then a wait."""

    def __init__(self):
        self.frame = 0
        self.lines = ["# The walk's pad script (tools/walk/walk.py)."]

    def press(self, button, pad=0, wait=90):
        self.lines.append(f"{self.frame} {pad} {button} 1")
        self.lines.append(f"{self.frame + PAD_HOLD} {pad} {button} 0")
        self.frame += wait

    def play(self, seconds):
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
        return "\n".join(self.lines) + "\n"


def walk_mode(r, mode):
    s = Script()
    if mode >= 6:
        s.lines.append("0 1 lx 0")  # the second player's pad, connected from the start
    s.frame = 120
    # The pause comes early: in the one-ship modes a round can end within its first six seconds.
    s.play(3)
    s.press("start", wait=150)  # long enough for a picture of the pause menu
    s.press("a", wait=30)
    s.play(r.args.play)
    s.frame += 90
    r.start(s)
    r.wait_for("play", pattern=rf"Round started: mode {mode}\b")
    r.settle()
    r.shot("start")
    r.log.mark()
    paused = False
    next_shot = time.monotonic() + r.args.play_shots
    # The script plays on its own; the walk follows the log and takes pictures as the round goes.
    while r.proc.poll() is None:
        time.sleep(0.2)
        if not paused and r.log.find(r"Game paused"):
            paused = True
            r.step("  saw 'Game paused'")
            r.shot("pause-menu")
        elif time.monotonic() >= next_shot and r.proc.poll() is None:
            r.shot("play")
        else:
            continue
        next_shot = time.monotonic() + r.args.play_shots
    if not paused:
        raise WalkError("the round ended and the log never showed \"Game paused\"")
    return r.finish()


def start_xvfb():
    read, write = os.pipe()
    # No key autorepeat: a held key would reach the program as a train of presses.
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-r"],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    return proc, f":{number}"


def run(name, lang, args, display):
    extra = []
    if name.startswith("mode"):
        mode = int(name[4:])
        extra.append(f"--start_mode={mode}")
        if mode >= 6:  # two-player modes: pad 1 plays too
            extra.append("--console_users=Pilot:online,Wing:online")
    r = Run(name, lang, args, display, extra)
    print(f"{lang}/{name}: ...", flush=True)
    code = 1
    try:
        code = walk_menus(r) if name == "menus" else walk_mode(r, int(name[4:]))
        result = f"exit {code}"
    except WalkError as error:
        r.shot("failure")
        r.step(f"FAILED: {error}")
        result = f"FAILED: {error}"
    finally:
        r.stop()
    print(f"{lang}/{name}: {result}; {r.shots} pictures in {time.monotonic() - r.started:.0f} s", flush=True)
    return code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    runs = ["menus"] + [f"mode{m}" for m in range(8)]
    parser.add_argument("--lang", nargs="+", default=["en", "de"], choices=sorted(LANGUAGES))
    parser.add_argument("--runs", nargs="+", default=runs, choices=runs)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=None)
    parser.add_argument("--timeout", type=float, default=60,
                        help="seconds to wait for a screen (stretched on a machine that draws fewer than sixty frames "
                             "a second, as every wait is)")
    parser.add_argument("--settle", type=float, default=1.5, help="seconds a new screen is given to fade in")
    parser.add_argument("--press_frames", type=int, default=90,
                        help="frames a press is held without opening any screen before it is pressed again")
    parser.add_argument("--tries", type=int, default=5, help="presses of a control before the walk gives up")
    parser.add_argument("--play_shots", type=float, default=3.0, help="seconds between pictures of play")
    parser.add_argument("--play", type=float, default=18,
                        help="seconds of play in a mode run after its resume (three come before the pause)")
    parser.add_argument("--display", help="an X display to use (default: an Xvfb of the walk's own)")
    parser.add_argument("--verbose", action="store_true", help="print every step")
    parser.add_argument("--quick", action="store_true",
                        help="the menus run quits its Survival game after the pause rather than playing it out")
    args = parser.parse_args()
    missing = [package for tool, package in NEEDED.items() if not shutil.which(tool)]
    if missing and not (args.display and missing == ["xvfb"]):
        sys.exit("the walk needs xdotool (keys to the window), ImageMagick's import (pictures) and Xvfb (the "
                 f"window); missing here: {' '.join(missing)}. Install with: apt-get install {' '.join(missing)} "
                 "(./build.sh installs them too)")
    args.build = os.path.abspath(args.build)
    args.out = os.path.abspath(args.out or os.path.join(args.build, "test-output", "walk"))
    xvfb, display = (None, args.display) if args.display else start_xvfb()
    # Interrupted, the walk still ends its Xvfb and the program it runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    failed = 0
    try:
        for lang in args.lang:
            for name in args.runs:
                failed += run(name, lang, args, display) != 0
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    print(f"pictures in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
