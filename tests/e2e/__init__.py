"""End-to-end cases of the real program on private desktops, one script per
desktop family, each run as a module: python3 -m e2e.NAME --list."""
