"""Runs a command on a private X desktop (Xvfb and openbox) and exits with its
exit code; for test programs that need a real X server."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402


def main():
    with tempfile.TemporaryDirectory(prefix="zephrant-desktop-") as work:
        with xsession.Desktop(work) as desktop:
            return subprocess.run(sys.argv[1:], env=desktop.env, stdin=subprocess.DEVNULL,
                                  timeout=120).returncode


if __name__ == "__main__":
    sys.exit(main())
