"""The Xwayland that a Wayland compositor starts, found by its command line."""

import os


def xwayland_of(compositor):
    """DISPLAY and, when it has one, XAUTHORITY of the Xwayland that the
    process compositor (a pid) started, once its socket is there; None before."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat", "rb") as stat:  # a name may be any bytes
                parent = int(stat.read().rsplit(b")", 1)[1].split()[1])
            if parent != compositor:
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                args = [a.decode(errors="replace") for a in cmdline.read().split(b"\0") if a]
        except (OSError, IndexError, ValueError):
            continue  # it ended as it was read
        if not args or not args[0].endswith("Xwayland"):
            continue
        found = {}
        if len(args) > 1 and args[1].startswith(":"):
            found["DISPLAY"] = args[1]
        if "-auth" in args[:-1]:
            found["XAUTHORITY"] = args[args.index("-auth") + 1]
        if "DISPLAY" in found and os.path.exists(f"/tmp/.X11-unix/X{found['DISPLAY'][1:]}"):
            return found
    return None
