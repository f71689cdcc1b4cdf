"""The real program against damaged settings files and dangerous targets.

Each case starts the program on a private X display under strace, in a fresh
folder, with a settings.ini (or something in its place) made for the case,
optionally presses Enter on "Execute now", then ends it with SIGTERM. Every
case checks what it expects of the program and, on top of that, that:
  - the program starts (its window shows) and ends with status 0;
  - it never runs a shell, and never runs anything but the expected target;
  - it writes nothing but settings.ini (through its own temporary files
    beside it); the autostart entry is never touched, as no case asks for it;
  - no file in the case's folders changed apart from those.

  python3 -m reliability.hostile_input --exe ZEPHRANT [--case NAME ...] [--list] [--keep]
"""

import glob
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from desktops import cases, x11
from desktops.common import Failure, check, countdown, tool, wait_for
from desktops.install import Install
from desktops.openbox import OpenboxDesktop
from desktops.processes import Leftovers

SHELLS = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "busybox", "fish", "csh", "tcsh"}
# Names the program may write in its folder: the file, a save's draft and the
# temporary files that replace either in one step.
SETTINGS_NAMES = re.compile(r"^(settings\.ini(\.saving)?|\.settings\.ini(\.saving)?\.\w+\.tmp)$")


# --- one run of the program ---------------------------------------------------


class Run:
    """The program installed for one case, run under strace."""

    def __init__(self, exe, desktop, root, name):
        self.desktop = desktop
        self.root = os.path.join(root, name)
        self.install = Install(exe, self.root)
        self.marker = os.path.join(self.root, "MARKER")
        self.launch_log = os.path.join(self.root, "launches.log")
        self.trace = os.path.join(self.root, "strace.log")
        self.env = self.install.environment(desktop)
        self.process = None
        self.pid = None
        self.box_expected = False

    # What the case may set up before the start.

    def write_settings(self, data):
        with open(self.install.settings, "wb") as f:
            f.write(data)

    def settings_for_target(self, target):
        self.write_settings(b"[User]\nspnTime=600\nedtPath=" + target +
                            b"\nRunOnce=0\nMakeNoise=0\n[Timer]\nEnabled=1\n")

    def target_script(self, name):
        """An executable in the program's folder that logs each run."""
        path = os.path.join(self.install.app_dir.encode(), name)
        with open(path, "wb") as f:
            f.write(b'#!/bin/sh\nprintf "%s\\n" "$0" >> "' + self.launch_log.encode() + b'"\n')
        os.chmod(path, 0o755)
        return path

    def default_viewer(self):
        """A handler for text files, registered as the desktop's default."""
        viewer = self.viewer = os.path.join(self.root, "viewer")
        with open(viewer, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf "viewer %s\\n" "$a"; done >> "'
                    + self.launch_log + '"\n')
        os.chmod(viewer, 0o755)
        applications = os.path.join(self.install.data, "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "test-viewer.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Viewer\n"
                    f"Exec={viewer} %u\nMimeType=text/plain;\n")
        with open(os.path.join(self.install.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=test-viewer.desktop\n")

    # The run itself.

    def start(self):
        self.before = snapshot(self.root)
        with open(os.path.join(self.root, "zephrant.log"), "ab") as log:
            self.process = subprocess.Popen(
                ["strace", "-f", "-qq", "-xx", "-s", "4096", "-o", self.trace, "-e",
                 "trace=%process,chdir,fchdir,open,openat,creat,truncate,rename,renameat,"
                 "renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,symlink,symlinkat",
                 self.install.exe], cwd=self.root, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, env=self.env, start_new_session=True)
        self.pid = wait_for(self._traced_pid, 10, "the traced program")
        self.window = x11.wait_main_window(self.desktop, self.process, pid=self.pid)

    def _traced_pid(self):
        """strace's child once it runs the program (strace forks short-lived
        children of its own first)."""
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                children = f.read().split()
        except FileNotFoundError:
            children = []
        for child in children:
            try:
                if os.readlink(f"/proc/{child}/exe") == self.install.exe:
                    return int(child)
            except OSError:
                pass
        return None

    def title(self):
        return x11.title(self.desktop, self.window)

    def execute_now(self, focus_lock):
        """Enter on "Execute now", which has the focus when the window opens."""
        with focus_lock:
            x11.activate(self.desktop, self.window)
            tool("xdotool", "key", "Return", env=self.env)
            # The window goes to the tray at once; until then Enter is its.
            wait_for(lambda: x11.main_window(self.desktop, self.pid) is None, 5,
                     "the window to go to the tray after Execute now")

    def launches(self):
        try:
            with open(self.launch_log, "rb") as f:
                return f.read().split(b"\n")[:-1]
        except FileNotFoundError:
            return []

    def stop(self, focus_lock):
        """SIGTERM; an expected error box about the save is answered with Enter."""
        os.kill(self.pid, signal.SIGTERM)
        if self.box_expected:
            def box():
                if self.process.poll() is not None:
                    raise Failure("the program ended without the error box")
                found = tool("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                      str(self.pid), "--name", ".", env=self.env,
                                      check=False).split()
                others = [w for w in found if w != self.window]
                return others[0] if others else None
            window = wait_for(box, 10, "the error box about the refused save")
            self.box_title = x11.title(self.desktop, window)
            with focus_lock:
                tool("xdotool", "windowactivate", "--sync", window, env=self.env)
                tool("xdotool", "key", "Return", env=self.env)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after SIGTERM")
        # strace ends with its program's status (128 + n after signal n).
        code = self.process.returncode
        check(code == 0, f"the program ended with {code}")

    def kill(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def saved(self):
        with open(self.install.settings, "rb") as f:
            return f.read()

    # The general checks.

    def check_behaviour(self, allowed_programs=()):
        trace = parse_trace(self.trace, self.pid, self.root)
        allowed = {os.path.realpath(os.fsdecode(p)) for p in allowed_programs}
        for pid, program, argv in trace["execs"]:
            name = os.path.basename(program)
            check(name not in SHELLS, f"a shell ran: {program} {argv}")
            check(os.path.realpath(program) in allowed,
                  f"the program ran {program} {argv}; expected only {sorted(allowed)}")
        for call, path in trace["writes"]:
            check(self._may_write(path), f"the program wrote outside its settings: {call} {path}")
        check(not os.path.exists(self.marker), "a shell ran the target: the marker exists")
        after = snapshot(self.root)
        changed = sorted(p for p in set(self.before) | set(after)
                         if self.before.get(p) != after.get(p) and not self._ours(p))
        check(not changed, f"files changed that the program does not own: {changed}")

    def _may_write(self, path):
        if path == os.devnull:
            return True  # where started programs' output goes; nothing is kept
        folder, name = os.path.split(path)
        return folder == self.install.app_dir and SETTINGS_NAMES.match(name) is not None

    def _ours(self, path):
        """The case's own files and what the program may change."""
        relative = os.path.relpath(path, self.root)
        return (relative in ("strace.log", "zephrant.log", "launches.log")
                or self._may_write(path))


def snapshot(root):
    """Path -> (kind, size, modification time, content hash of small files)."""
    state = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if os.path.isdir(path) and not os.path.islink(path):
                state[path] = ("folder", info.st_mode)  # its entries are checked one by one
                continue
            digest = None
            if os.path.isfile(path) and not os.path.islink(path) and info.st_size < (1 << 20):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            state[path] = (info.st_mode, info.st_size, info.st_mtime_ns, digest)
    return state


STRACE_LINE = re.compile(r"^(\d+) +(\w+)\((.*)\) += (-?\d+|\?)")


UNFINISHED = re.compile(r"^(\d+) +(.*) <unfinished \.\.\.>$")
RESUMED = re.compile(r"^(\d+) +<\.\.\. \w+ resumed>(.*)$")


def join_resumed(lines):
    """Whole calls: strace -f splits a call that another process interrupts
    into an "<unfinished ...>" line and a "<... resumed>" line."""
    pending = {}
    for line in lines:
        line = line.rstrip("\n")
        if match := UNFINISHED.match(line):
            pending[match[1]] = match[2]
        elif (match := RESUMED.match(line)) and match[1] in pending:
            yield f"{match[1]} {pending.pop(match[1])}{match[2]}"
        else:
            yield line


def parse_trace(trace, main_pid, first_cwd):
    """Execs and writes of the program's own processes: the main process and
    any fork of it until that fork runs another program."""
    ours = {main_pid}
    execs, writes = [], []
    exec_of = {}
    cwd = {main_pid: first_cwd}
    with open(trace, errors="replace") as f:
        for line in join_resumed(f):
            match = STRACE_LINE.match(line)
            if not match:
                continue
            pid, call, args, result = int(match[1]), match[2], match[3], match[4]
            strings = re.findall(r'"((?:[^"\\]|\\.)*)"', args)
            paths = [decode(s) for s in strings]
            if call == "execve":
                # A child's exec may be printed before the fork that made it.
                if result == "0" and pid != main_pid:
                    exec_of[pid] = (paths[0], paths[1:])
                    if pid in ours:
                        execs.append((pid, absolute(paths[0], cwd.get(pid)), paths[1:]))
                        ours.discard(pid)
                continue
            if pid not in ours:
                continue
            if call in ("clone", "clone3", "fork", "vfork") and result.isdigit():
                child = int(result)
                if child in exec_of:
                    # The child's working folder is still the one it forked in.
                    program, argv = exec_of[child]
                    execs.append((child, absolute(program, cwd.get(pid)), argv))
                else:
                    ours.add(child)
                    cwd[child] = cwd.get(pid)
                continue
            if call == "chdir" and result == "0":
                cwd[pid] = paths[0]
                continue
            if result.startswith("-") or not paths:
                continue  # failed calls change nothing
            base = cwd.get(pid)
            if call in ("open", "openat", "creat"):
                if call == "creat" or re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", args):
                    writes.append((call, absolute(paths[0], base)))
            elif call in ("rename", "renameat", "renameat2", "link", "linkat", "symlink",
                          "symlinkat"):
                writes += [(call, absolute(p, base)) for p in paths]
            elif call in ("unlink", "unlinkat", "mkdir", "mkdirat", "truncate"):
                writes.append((call, absolute(paths[0], base)))
    return {"execs": execs, "writes": writes}


def decode(text):
    """A string as strace -xx prints it (every byte as \\xHH), as text."""
    raw = bytes(int(h, 16) for h in re.findall(r"\\x([0-9a-f]{2})", text))
    return raw.decode("utf-8", "surrogateescape")


def absolute(path, base):
    if os.path.isabs(path) or base is None:
        return os.path.normpath(path)
    return os.path.normpath(os.path.join(base, path))


# --- reading settings as the program writes them ---------------------------------


def values(data):
    """(section, key) -> value, names in lower case, the first of each wins."""
    result, section = {}, None
    for raw in data.split(b"\n"):
        line = raw[:-1] if raw.endswith(b"\r") else raw
        stripped = line.strip(b" \t")
        if stripped.startswith(b"[") and b"]" in stripped:
            section = stripped[1:stripped.index(b"]")].strip(b" \t").lower()
        elif b"=" in line and section is not None and not stripped.startswith(b";"):
            key, value = line.split(b"=", 1)
            result.setdefault((section, key.strip(b" \t").lower()), value.strip(b" \t"))
    return result


KEYS = [(b"windowstate", k) for k in (b"left", b"top", b"width", b"height", b"maximized")] + [
    (b"user", k) for k in (b"spntime", b"edtpath", b"runonce", b"makenoise")] + [
    (b"timer", b"enabled")]


def expect_saved(run, **expected):
    saved = values(run.saved())
    missing = [k for k in KEYS if k not in saved]
    check(not missing, f"the saved file lacks {missing}")
    wrong = {k: (saved[(b"user" if k != "enabled" else b"timer", k.encode())], v)
             for k, v in expected.items()
             if saved[(b"user" if k != "enabled" else b"timer", k.encode())] != v}
    check(not wrong, f"saved values (saved, expected): {wrong}")


def expect_interval(run, seconds):
    """The title counts down from seconds (a running timer may have ticked a
    few times since the start)."""
    title = wait_for(run.title, 5, "the title")
    remaining = countdown(title)
    check(remaining is not None, f"title {title!r}")
    check(seconds - 3 <= remaining <= seconds, f"title {title!r}: not an interval of {seconds} s")


# --- the cases --------------------------------------------------------------------


def case_random_bytes(run, ctx):
    """4 KB of random bytes: defaults for everything; the save keeps every byte
    and adds the keys after them."""
    rng = random.Random(ctx.seed)
    junk = bytes(rng.randrange(256) for _ in range(4096)).replace(b"[", b"(")
    run.write_settings(junk)
    run.start()
    expect_interval(run, 60)
    run.stop(ctx.focus)
    check(run.saved().startswith(junk), "the save did not keep the bytes before its keys")
    expect_saved(run, spntime=b"60", edtpath=ctx.default_target, runonce=b"0",
                 makenoise=b"1", enabled=b"1")


def case_huge(run, ctx):
    """100 MB: read as missing, so defaults; the save is refused with the
    error box, and the file stays as it was."""
    block = b"; padding\n" * 100_000
    with open(run.install.settings, "wb") as f:
        f.write(b"[User]\nspnTime=5\nRunOnce=1\n")
        for _ in range(100):
            f.write(block)
    size, digest = file_digest(run.install.settings)
    run.box_expected = True
    run.start()
    expect_interval(run, 60)
    run.stop(ctx.focus)
    check(file_digest(run.install.settings) == (size, digest), "the 100 MB file changed")


def case_empty(run, ctx):
    """An empty file: defaults, and the save writes all ten keys."""
    run.write_settings(b"")
    run.start()
    expect_interval(run, 60)
    run.stop(ctx.focus)
    expect_saved(run, spntime=b"60", edtpath=ctx.default_target, runonce=b"0",
                 makenoise=b"1", enabled=b"1")


def case_folder(run, ctx):
    """A folder named settings.ini: defaults; the save is refused with the
    error box; the folder and its content stay."""
    os.mkdir(run.install.settings)
    with open(os.path.join(run.install.settings, "keep"), "w") as f:
        f.write("[User]\nspnTime=5\n")
    run.box_expected = True
    run.start()
    expect_interval(run, 60)
    run.stop(ctx.focus)
    check(os.path.isdir(run.install.settings), "settings.ini is no longer a folder")
    check(os.listdir(run.install.settings) == ["keep"], "the folder's content changed")


def case_long_target(run, ctx):
    """A 10,000-character target: read as its first 2047 characters, opened
    (nothing there, so nothing runs) and saved cut."""
    target = b"/nonexistent/" + b"t" * (10_000 - 13)
    run.settings_for_target(target)
    run.start()
    run.execute_now(ctx.focus)
    time.sleep(0.5)
    run.stop(ctx.focus)
    expect_saved(run, edtpath=target[:2047], spntime=b"600")


def case_bad_text(run, ctx):
    """Invalid UTF-8 and NUL bytes in values: the program starts, reads what it
    can (the interval, the timer state) and saves a whole file."""
    run.write_settings(b"[User]\nspnTime=7\x00\nRunOnce=\xff\nedtPath=caf\xe9 \xff\xfe\x00tail\n"
                       b"MakeNoise=0\n[Timer]\nEnabled=0\n[\xc3\x28]\n\xf0\x28\x8c\x28=1\n")
    run.start()
    # "7\0" is no integer, so the interval is 60; the timer is off.
    expect_interval(run, 60)
    run.stop(ctx.focus)
    expect_saved(run, spntime=b"60", runonce=b"0", makenoise=b"0", enabled=b"0")
    # The target keeps its bytes, NUL and all, although the window's text
    # field shows the invalid sequences as replacement characters.
    target = b"caf\xe9 \xff\xfe\x00tail"
    saved = values(run.saved())[(b"user", b"edtpath")]
    check(saved == target, f"saved target {saved!r}")


def case_duplicates(run, ctx):
    """Repeated sections and keys: the first of each wins, and the save
    rewrites those and keeps the rest."""
    original = (b"[User]\nspnTime=5\nspnTime=9\n[user]\nSPNTIME=11\nedtPath=second\n"
                b"[User]\nedtPath=third\n[Timer]\nEnabled=0\n[TIMER]\nEnabled=1\n")
    run.write_settings(original)
    run.start()
    expect_interval(run, 5)
    run.stop(ctx.focus)
    saved = run.saved()
    expect_saved(run, spntime=b"5", edtpath=ctx.default_target, enabled=b"0")
    for line in (b"spnTime=9", b"SPNTIME=11", b"edtPath=second", b"edtPath=third",
                 b"[TIMER]\nEnabled=1"):
        check(line in saved, f"the save dropped {line!r}")


SHELL_TARGETS = [b"; touch {m}", b"$(touch {m})", b"`touch {m}`", b"| touch {m}",
                 b"&& touch {m}", b"> {m}", b"x & touch {m} #", b"'\"; touch {m}; \"'"]


def case_shell_syntax(run, ctx):
    """Targets in shell syntax are names, never commands: nothing runs."""
    targets = [t.replace(b"{m}", run.marker.encode()) for t in SHELL_TARGETS]
    for number, target in enumerate(targets):
        if number > 0:
            run.stop(ctx.focus)
            run.check_behaviour()
        run.settings_for_target(target)
        run.start()
        run.execute_now(ctx.focus)
        time.sleep(0.3)
        check(run.process.poll() is None, f"the program ended after opening {target!r}")
    run.stop(ctx.focus)
    check(run.launches() == [], "something ran")


def case_dash_option(run, ctx):
    """"-rf" names no file and no program: nothing runs, and no opener is
    handed it as an option."""
    run.settings_for_target(b"-rf")
    run.start()
    run.execute_now(ctx.focus)
    time.sleep(0.5)
    run.stop(ctx.focus)
    check(run.launches() == [], "something ran")


def case_dash_program(run, ctx):
    """A program named "--help" in the program's folder is run as a program."""
    script = run.target_script(b"--help")
    run.settings_for_target(b"--help")
    run.start()
    run.execute_now(ctx.focus)
    wait_for(run.launches, 5, "the run of --help")
    run.stop(ctx.focus)
    check(run.launches() == [b"./--help"], f"runs {run.launches()}")
    run.allowed = [script]


def case_dash_document(run, ctx):
    """A document named "-rf.txt" goes to the default application as a file
    URI, never as a bare name that could read as an option."""
    with open(os.path.join(run.install.app_dir, "-rf.txt"), "w") as f:
        f.write("text\n")
    run.default_viewer()
    run.settings_for_target(b"-rf.txt")
    run.start()
    run.execute_now(ctx.focus)
    wait_for(run.launches, 10, "the default application")
    run.stop(ctx.focus)
    # As a file URI or an absolute path: either way no option.
    document = run.install.app_dir.encode() + b"/-rf.txt"
    check(run.launches() in ([b"viewer " + document],
                             [b"viewer file://" + document.replace(b" ", b"%20")]),
          f"the viewer got {run.launches()}")
    # GIO starts the viewer through its launcher helper.
    run.allowed = glob.glob("/usr/lib/*/glib-2.0/gio-launch-desktop") + [run.viewer]


def runs_as_program(name, saved_as=None):
    def case(run, ctx):
        script = run.target_script(name)
        run.settings_for_target(name)
        run.start()
        run.execute_now(ctx.focus)
        wait_for(run.launches, 5, f"the run of {name!r}")
        time.sleep(0.3)
        run.stop(ctx.focus)
        check(run.launches() == [b"./" + name], f"runs {run.launches()}")
        expect_saved(run, edtpath=saved_as or name)
        run.allowed = [script]
    case.__doc__ = f"The program {name!r} in the program's folder runs, once, as named."
    return case


CASES = {
    "random_bytes": case_random_bytes,
    "huge": case_huge,
    "empty": case_empty,
    "folder": case_folder,
    "long_target": case_long_target,
    "bad_text": case_bad_text,
    "duplicates": case_duplicates,
    "shell_syntax": case_shell_syntax,
    "dash_option": case_dash_option,
    "dash_program": case_dash_program,
    "dash_document": case_dash_document,
    "blanks": runs_as_program(b"target script.sh"),
    "quotes": runs_as_program(b"it's \"quoted\".sh"),
    # A line break cannot stand in a saved value; it is saved as a blank.
    "line_break": runs_as_program(b"line\rbreak.sh", saved_as=b"line break.sh"),
    "non_ascii": runs_as_program("zéphyr ñ 日本.sh".encode()),
}


def file_digest(path):
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
            size += len(chunk)
    return size, digest.hexdigest()


class Context:
    def __init__(self, seed):
        self.seed = seed
        self.focus = threading.Lock()
        self.default_target = None
        self.report = {}


def run_case(exe, desktop, root, name, ctx):
    run = Run(exe, desktop, root, name)
    run.allowed = []

    def body():
        CASES[name](run, ctx)
        run.check_behaviour(run.allowed)

    try:
        return cases.run_reported(name, body)
    finally:
        run.kill()


def default_target(exe, desktop, root):
    """What the program saves as its target when it has no settings."""
    run = Run(exe, desktop, root, "default")
    try:
        run.start()
        run.stop(threading.Lock())
        return values(run.saved())[(b"user", b"edtpath")]
    finally:
        run.kill()


def main():
    def more(parser):
        # Cases press keys on a shared display, so they run one at a time.
        parser.add_argument("--jobs", type=int, default=1)
        parser.add_argument("--seed", type=int, default=None)

    args = cases.case_arguments(__doc__, CASES, more)
    exe = args.exe
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    print(f"seed {seed}", flush=True)
    ctx = Context(seed)
    leftovers = Leftovers()
    root = tempfile.mkdtemp(prefix="zephrant-hostile-")
    names = args.case or list(CASES)
    results = []
    try:
        with OpenboxDesktop(root) as desktop:
            ctx.default_target = default_target(exe, desktop, root)
            pending = list(names)
            lock = threading.Lock()

            def worker():
                while True:
                    with lock:
                        if not pending:
                            return
                        name = pending.pop(0)
                    results.append(run_case(exe, desktop, root, name, ctx))

            threads = [threading.Thread(target=worker) for _ in range(max(args.jobs, 1))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        for what, value in ctx.report.items():
            print(f"note: {what}: {value!r}")
    finally:
        if args.keep:
            print(f"kept {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)
    passed = sum(results)
    print(f"{passed} of {len(names)} cases passed")
    left = leftovers.check()
    if left:
        print(f"FAIL: the cases left running (killed now):\n{left}")
        return 1
    return 0 if passed == len(names) else 1


if __name__ == "__main__":
    sys.exit(main())
