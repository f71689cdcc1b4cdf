"""Kills a settings save at random moments and checks what is left on disk.

After every kill, settings.ini must be byte for byte either the complete file
from before the save or the complete file after it: never half a file, never
a mix of old and new keys. The temporary files that cut saves leave behind
are kept; once they are old, one more clean save must remove every one.

  python3 -m reliability.crash_safe_settings --save-loop HELPER [--kills N]
      HELPER (settings_save_loop) saves two states alternately without pause,
      so a kill after a random delay lands at a random point of some save.
  python3 -m reliability.crash_safe_settings --exe ZEPHRANT [--kills N]
      The real program on a private X display: SIGTERM makes it save and quit,
      and SIGKILL follows after a random delay spread over that save.
"""

import argparse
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

from desktops import x11
from desktops.common import Failure
from desktops.install import Install
from desktops.openbox import OpenboxDesktop
from desktops.processes import Leftovers


def leftovers(folder):
    return sorted(name for name in os.listdir(folder) if name != "settings.ini")


LEFTOVER = re.compile(r"\.settings\.ini\.[0-9a-z]{8}\.tmp")


def cut_write_leftover(name):
    """The draft of a save or the temporary file of a key write, which a
    killed process cannot remove."""
    return LEFTOVER.fullmatch(name) is not None


def age_leftovers(folder):
    """Sets the leftovers' times back by far more than a save waits before it
    takes one for dead; returns how many there are."""
    names = [name for name in os.listdir(folder) if cut_write_leftover(name)]
    past = time.time() - 3 * 3600
    for name in names:
        os.utime(os.path.join(folder, name), (past, past), follow_symlinks=False)
    return len(names)


def check_cleared(folder, what):
    left = [name for name in os.listdir(folder) if cut_write_leftover(name)]
    if left:
        raise Failure(f"{what}: old temporary files of killed saves are still there: {left}")


def describe(data, known):
    for name, content in known.items():
        if data == content:
            return name
    return None


def save_loop(helper, kills, rng):
    root = tempfile.mkdtemp(prefix="zephrant-crash-")
    try:
        path = os.path.join(root, "settings.ini")

        def run(saves):
            if os.path.exists(path):
                os.remove(path)
            subprocess.run([helper, path, str(saves)], check=True, timeout=60)
            if not os.path.exists(path):
                return None
            with open(path, "rb") as f:
                return f.read()

        # Saves 1, 3, 5... write state A, saves 2, 4... state B, each over the
        # file the save before left.
        state_b = run(2)
        state_a = run(3)
        if run(4) != state_b or state_a == state_b:
            raise Failure("the helper's two states do not give two stable files")
        known = {"old (B)": state_b, "new (A)": state_a}

        # The length of one save, to spread the kills over several saves.
        started = time.monotonic()
        run(0)
        startup = time.monotonic() - started
        started = time.monotonic()
        run(200)
        per_save = max((time.monotonic() - started - startup) / 200, 1e-5)
        print(f"start-up {startup * 1e3:.2f} ms, one save {per_save * 1e3:.3f} ms")

        outcomes = {}
        for kill in range(kills):
            with open(path, "wb") as f:
                f.write(state_b)
            process = subprocess.Popen([helper, path])
            # From before the first save to a few saves into the loop.
            time.sleep(rng.uniform(0, startup + 2 * per_save))
            process.send_signal(signal.SIGKILL)
            process.wait()
            with open(path, "rb") as f:
                data = f.read()
            outcome = describe(data, known)
            if outcome is None:
                raise Failure(f"kill {kill + 1}: settings.ini is neither whole file:\n"
                              + data.decode("utf-8", "replace"))
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            # A write cut short leaves its temporary file; nothing else may
            # appear beside the settings. They stay, for the last save.
            for name in leftovers(root):
                if not cut_write_leftover(name):
                    raise Failure(f"kill {kill + 1}: unexpected file {name!r}")
        stale = age_leftovers(root)
        print(f"{kills} kills: {outcomes}; {stale} drafts and temporary files left by cut writes")
        run(1)
        check_cleared(root, "after one more save")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# Every line in a spelling that a save writes differently, so that each key a
# save writes changes the file.
OLD_SETTINGS = (b"[WindowState]\nLeft = 0x64\nTop=  120\nWidth=0x190\nHeight=150 \n"
                b"Maximized=00\n\n[User]\nspnTime=0x78\nedtPath=\"some target.sh\"\n"
                b"RunOnce=7\nMakeNoise=0\n\n[Timer]\nEnabled=2\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def folder_state(folder):
    """The folder's entries and settings.ini's identity, size and time."""
    try:
        info = os.stat(os.path.join(folder, "settings.ini"))
        stamp = (info.st_ino, info.st_size, info.st_mtime_ns)
    except FileNotFoundError:
        stamp = None
    return sorted(os.listdir(folder)), stamp


def watch_folder(folder, process, since, before):
    """Times (after since) at which the folder changed from the state before,
    until the process ends: where the save begins and ends. The state is taken
    before the signal and once more after the end, as a whole save can fall
    between two looks."""
    changes = []
    last = before
    while True:
        ended = process.poll() is not None
        now = folder_state(folder)
        if now != last:
            changes.append(time.monotonic() - since)
            last = now
        if ended:
            return changes


def program_run(install, desktop, kill_after=None):
    """Starts the program on the old settings, ends it with SIGTERM and, when
    kill_after is given, SIGKILL that many seconds later. Returns the time from
    SIGTERM to the end, what settings.ini holds then, and for a run without a
    kill the moments at which the program's folder changed."""
    # Leftovers of earlier kills stay, for the last clean save to remove.
    for name in os.listdir(install.app_dir):
        if name != os.path.basename(install.exe) and not cut_write_leftover(name):
            os.remove(os.path.join(install.app_dir, name))
    with open(install.settings, "wb") as f:
        f.write(OLD_SETTINGS)
    process = install.start(desktop)
    try:
        x11.wait_main_window(desktop, process)
        before = folder_state(install.app_dir)
        process.send_signal(signal.SIGTERM)
        asked = time.monotonic()
        if kill_after is not None:
            time.sleep(kill_after)
            process.send_signal(signal.SIGKILL)
            changes = None
        else:
            changes = watch_folder(install.app_dir, process, asked, before)
        code = process.wait(timeout=20)
        took = time.monotonic() - asked
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if kill_after is None and code != 0:
        raise Failure(f"exit status {code} after SIGTERM")
    return took, read(install.settings), changes


def program(exe, kills, rng, workers=2):
    root = tempfile.mkdtemp(prefix="zephrant-crash-")
    try:
        with OpenboxDesktop(root) as desktop:
            installs = [Install(exe, os.path.join(root, f"run {i}"))
                        for i in range(workers)]
            # Clean saves give the new file and the length of a shut-down.
            clean = [program_run(installs[i % workers], desktop) for i in range(5)]
            new = clean[0][1]
            if any(data != new for _, data, _ in clean) or new == OLD_SETTINGS:
                raise Failure("clean saves do not give one new file:\n" +
                              "\n".join(data.decode(errors="replace") for _, data, _ in clean))
            if not all(changes for _, _, changes in clean):
                raise Failure("a clean shut-down did not touch the program's folder")

            def median(values):
                return sorted(values)[len(values) // 2]
            shutdown = median([took for took, _, _ in clean])
            save_from = median([changes[0] for _, _, changes in clean])
            save_to = median([changes[-1] for _, _, changes in clean])
            print(f"after SIGTERM: the save runs from {save_from * 1e3:.1f} to "
                  f"{save_to * 1e3:.1f} ms, the program ends at {shutdown * 1e3:.1f} ms "
                  f"(medians of {len(clean)} clean runs)", flush=True)
            known = {"old": OLD_SETTINGS, "new": new}

            # Most kills land inside the save, the rest anywhere up to the end.
            outcomes = {}
            errors = []
            lock = threading.Lock()
            delays = [rng.uniform(save_from * 0.8, save_to * 1.1) if rng.random() < 0.8
                      else rng.uniform(0, shutdown) for _ in range(kills)]
            inside = sum(1 for d in delays if save_from <= d <= save_to)

            def worker(install, mine):
                try:
                    kill_all(install, mine)
                except Exception as error:  # a harness failure fails the check too
                    with lock:
                        errors.append(f"{type(error).__name__}: {error}")

            def kill_all(install, mine):
                for number, delay in mine:
                    _, data, _ = program_run(install, desktop, delay)
                    outcome = describe(data, known)
                    with lock:
                        if outcome is None:
                            errors.append(f"kill {number} after {delay * 1e3:.1f} ms: "
                                          "settings.ini is neither whole file:\n" +
                                          data.decode(errors="replace"))
                        else:
                            outcomes[outcome] = outcomes.get(outcome, 0) + 1
                    for name in leftovers(install.app_dir):
                        if name != os.path.basename(install.exe) and not cut_write_leftover(name):
                            with lock:
                                errors.append(f"kill {number}: unexpected file {name!r}")

            numbered = list(enumerate(delays, 1))
            threads = [threading.Thread(target=worker, args=(installs[i], numbered[i::workers]))
                       for i in range(workers)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            if errors:
                raise Failure(f"{len(errors)} of {kills} kills broke the file; first: {errors[0]}")
            print(f"{kills} kills of the real program ({inside} inside the save's median "
                  f"span): {outcomes}")

            # One more clean shut-down of each copy clears what its kills left.
            stale = 0
            for install in installs:
                stale += age_leftovers(install.app_dir)
                _, data, _ = program_run(install, desktop)
                if data != new:
                    raise Failure("the last clean save did not give the new file")
                check_cleared(install.app_dir, "after a last clean shut-down")
            print(f"{stale} drafts and temporary files left by killed saves, "
                  "all removed by the last clean saves")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--save-loop", metavar="HELPER")
    group.add_argument("--exe", metavar="ZEPHRANT")
    parser.add_argument("--kills", type=int, default=300)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    print(f"seed {seed}", flush=True)
    rng = random.Random(seed)
    leftovers = Leftovers()
    try:
        if args.save_loop:
            save_loop(os.path.abspath(args.save_loop), args.kills, rng)
        else:
            program(os.path.abspath(args.exe), args.kills, rng)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        left = leftovers.check()
    if left:
        print(f"FAILED: the run left running (killed now):\n{left}")
        return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
