"""Reliability checks of the real program and of the settings saves, run as
modules: python3 -m reliability.NAME --help."""
