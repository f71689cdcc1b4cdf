"""Scripts of named cases: their command line, one PASS or FAIL line per
case, and main(), which runs each chosen case on a session of its own and
fails a case that leaves anything running."""

import argparse
import os
import shutil
import signal
import sys
import time
import traceback

from desktops.common import Failure
from desktops.processes import Leftovers


def case_arguments(doc, cases, more=None):
    """The command line shared by the case scripts: --exe, --case (repeatable),
    --list and --keep, plus what more(parser) adds. --list prints the case
    names and exits; otherwise --exe is required and made absolute."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--exe", help="the zephrant executable")
    parser.add_argument("--case", action="append", choices=sorted(cases),
                        help="run only this case (repeatable); all by default")
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    if more:
        more(parser)
    args = parser.parse_args()
    if args.list:
        print("\n".join(cases))
        sys.exit(0)
    if not args.exe:
        parser.error("--exe is required")
    args.exe = os.path.abspath(args.exe)
    return args


def missing_prerequisites(exe, tools):
    """Why the cases cannot run (the program is not built, tools are missing);
    None when they can."""
    if not (os.path.isfile(exe) and os.stat(exe).st_mode & 0o100):
        return f"{exe} is not built"
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        return f"missing tools: {' '.join(missing)} (scripts/install-deps.sh installs them)"
    return None


def _detail(failure):
    # The harness's own faults fail the case too, with their traceback.
    if isinstance(failure, Failure):
        return str(failure)
    return "".join(traceback.format_exception(type(failure), failure, failure.__traceback__))


def run_reported(name, body, on_failure=None):
    """Runs body() and prints PASS or FAIL with the time it took; returns
    whether it passed. on_failure() may add to a failure's report. For cases
    that share a desktop; run_case() checks what a case leaves behind."""
    began = time.monotonic()
    try:
        body()
    except Exception as failure:
        print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {_detail(failure)}", flush=True)
        if on_failure:
            on_failure()
        return False
    print(f"PASS {name} ({time.monotonic() - began:.1f} s)", flush=True)
    return True


def run_case(name, body, close=None, on_failure=None, known_fault=None):
    """Runs body(), then close(), and prints one line; returns whether the
    case passed. Any process that the case started and that still runs
    after close() fails it (and is killed). A case of a fault not mended
    yet has known_fault = (exception class, what): it passes (XFAIL) when
    body() raises that exception and fails when the fault is gone (XPASS:
    the case is then to be run as any other)."""
    leftovers = Leftovers()
    began = time.monotonic()
    failure = None
    try:
        try:
            body()
        finally:
            if close:
                close()
    except Exception as error:
        failure = error
    left = leftovers.check()
    took = f"({time.monotonic() - began:.1f} s)"
    expected = known_fault and isinstance(failure, known_fault[0])
    if not left and expected:
        print(f"XFAIL {name} {took}: {failure} (known fault: {known_fault[1]})", flush=True)
        return True
    if not left and known_fault and failure is None:
        print(f"XPASS {name}: the known fault is mended; remove the case from the known faults",
              flush=True)
        return False
    if not left and failure is None:
        print(f"PASS {name} {took}", flush=True)
        return True
    report = [_detail(failure)] if failure is not None else []
    if left:
        report.append(f"the case left running (killed now):\n{left}")
    print(f"FAIL {name} {took}: " + "\n".join(report), flush=True)
    if on_failure:
        on_failure()
    return False


def print_logs(folder, names, tail=2000):
    """The end of each log in folder that has something in it, for a failure's report."""
    for log in names:
        try:
            with open(os.path.join(folder, log), errors="replace") as text:
                end = text.read()[-tail:]
        except OSError:
            continue
        if end:
            print(f"--- {log} ---\n{end}", flush=True)


def main(doc, cases, tools, new_session, logs=("zephrant.log",), shots=False,
         shots_default=None, known_faults=None):
    """The main of a case script: each chosen case runs on a new session of
    its own (new_session(exe, name), closed after the case) and is called
    as case(session), or case(session, folder) with shots, which adds
    --shots FOLDER for its screenshots. A failure prints the ends of the
    logs in the session's root; the root goes unless --keep. known_faults
    maps a case to its (exception class, what), as run_case() takes it.
    Returns the exit status."""
    def more(parser):
        if shots:
            parser.add_argument("--shots", default=shots_default,
                                help="folder for the screenshots "
                                     f"(default: {shots_default or 'none taken'})")
    args = case_arguments(doc, cases, more)
    problem = missing_prerequisites(args.exe, tools)
    if problem:
        print(problem, file=sys.stderr)
        return 1
    if shots and args.shots:
        os.makedirs(args.shots, exist_ok=True)
    # A test runner's SIGTERM still ends the desktops.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    results = []
    for name in args.case or cases:
        session = new_session(args.exe, name)
        extra = (args.shots,) if shots else ()
        try:
            results.append(run_case(name, lambda: cases[name](session, *extra), session.close,
                                    lambda: print_logs(session.root, logs),
                                    (known_faults or {}).get(name)))
        finally:
            if args.keep:
                print(f"kept {session.root}")
            else:
                shutil.rmtree(session.root, ignore_errors=True)
    return 0 if all(results) else 1
