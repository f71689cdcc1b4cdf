"""Runs a command on a private X desktop (Xvfb and openbox) and exits with
its exit code, or 1 when the command left something running; for test
programs that need a real X server.

  python3 -m desktops COMMAND [ARGUMENT ...]
"""

import subprocess
import sys
import tempfile

from desktops.openbox import OpenboxDesktop
from desktops.processes import Leftovers


def main():
    leftovers = Leftovers()
    with tempfile.TemporaryDirectory(prefix="zephrant-desktop-") as work:
        with OpenboxDesktop(work) as desktop:
            status = subprocess.run(sys.argv[1:], env=desktop.env, stdin=subprocess.DEVNULL,
                                    timeout=120).returncode
    left = leftovers.check()
    if left:
        print(f"{sys.argv[1]} left running (killed now):\n{left}", file=sys.stderr)
        return status or 1
    return status


if __name__ == "__main__":
    sys.exit(main())
