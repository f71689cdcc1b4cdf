#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets into corpus/.

The seeds are small, hand-picked starting points: ordinary settings files,
the odd shapes a hand-edited or damaged file takes, and integers at the edges
of the rule. Run it again after changing the cases here.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

SETTINGS = (b"[WindowState]\nLeft=896\nTop=637\nWidth=384\nHeight=133\nMaximized=0\n\n"
            b"[User]\nspnTime=60\nedtPath=calc.exe\nRunOnce=0\nMakeNoise=1\n\n"
            b"[Timer]\nEnabled=1\n")

INI_READ = {
    "settings": SETTINGS,
    "crlf-bom": b"\xef\xbb\xbf" + SETTINGS.replace(b"\n", b"\r\n"),
    "odd-shapes": (b"; comment\nstray=before any section\n  [ User ]  trailing\n"
                   b"\tspnTime = 0x10 \n edtPath = \"  quoted target \" \nRunOnce='1'\n"
                   b"=no name\nno equals sign\n[user]\nspnTime=99\n[User\nkey=in broken header\n"
                   b"[Timer]\nEnabled=x1\nEnabled=0\nENABLED=1\n"),
    "duplicates": (b"[User]\nspnTime=$FFFFFFFF\nSPNTIME=5\n[WindowState]\nLeft=\nTop=-1\n"
                   b"[User]\nedtPath=second section\n[WindowState]\nLeft=7\n"),
    "binary": b"[User]\x00\nedtPath=a\x00b\xff\xfe\nspnTime=\x00\x00\n\r\r\n[\x80]\n\xc3\x28=1\n",
    "long-value": b"[User]\nedtPath=" + b"t" * 2100 + b"\nspnTime=-2147483648\n",
    "cr-only": b"[User]\rspnTime=7\rRunOnce=1",
    "query": SETTINGS + b"\x00Q\x00user\x00EDTPATH",
    "empty": b"",
}


def write_input(section, key, value, initial=b""):
    return (struct.pack("<HHH", len(section), len(key), len(value)) + section + key + value +
            initial)


INI_WRITE = {
    "new-file": write_input(b"User", b"edtPath", b"calc.exe"),
    "rewrite": write_input(b"user", b"SPNTIME", b"120", SETTINGS),
    "spaced-line": write_input(b"Timer", b"Enabled", b"0", b"[Timer]\n  Enabled \t= 1 ; c\n"),
    "line-breaks": write_input(b"User", b"edtPath", b"/bin/echo\r\n[Timer]\nEnabled=0", SETTINGS),
    "quotes-blanks": write_input(b" User ", b"\tedtPath ", b"  \"'x y'\"  ", SETTINGS),
    "bad-key": write_input(b"User", b"a=b", b"1", SETTINGS),
    "bad-section": write_input(b"Us]er", b"key", b"1", SETTINGS),
    "comment-key": write_input(b"User", b";key", b"1"),
    "new-section-no-eol": write_input(b"Timer", b"Enabled", b"1", b"[User]\r\nspnTime=3"),
    "bom-crlf": write_input(b"WindowState", b"Left", b"-5",
                            b"\xef\xbb\xbf" + SETTINGS.replace(b"\n", b"\r\n")),
    "nul-value": write_input(b"User", b"edtPath", b"a\x00b\xff", b"[User]\nedtPath=old\n"),
    "long-value": write_input(b"User", b"edtPath", b"v" * 2100),
    # A lone CR at the end of the file is part of the last value; a line added
    # after it must not turn it into a line end.
    "cr-at-end": write_input(b"Timer", b"Enabled", b"1", b"[User]\nfoo=bar\r"),
    "cr-at-end-insert": write_input(b"User", b"new", b"1", b"[User]\nfoo=bar\r"),
}

INTEGER_TEXT = {
    "plain": b"60", "spaces-sign": b"   -12", "plus-zero": b"+0", "dollar-ones": b"$FFFFFFFF",
    "zero-x": b"0x10", "x-max": b"x7fffffff", "neg-hex": b"-$80000000",
    "max": b"2147483647", "min": b"-2147483648", "over": b"2147483648",
    "leading-zeros": b"$0000000001", "nine-digits": b"$123456789", "bare-prefix": b"0x",
    "empty": b"", "blank": b" ", "tab": b"\t5", "trailing-blank": b"5 ", "exponent": b"1e3",
    "long-zeros": b"-000000000000002147483648", "sign-only": b"-", "double-sign": b"--1",
}

DICTS = {
    "ini_read": ["[User]", "[WindowState]", "[Timer]", "spnTime=", "edtPath=", "RunOnce=",
                 "MakeNoise=", "Enabled=", "Left=", "Maximized=", "\r\n", "\xef\xbb\xbf",
                 "\x00Q\x00", "0x", "$", ";"],
    "ini_write": ["[User]", "spnTime=", "edtPath", "\r\n", "\"", "'", "=", "]", "[", ";"],
    "integer_text": ["0x", "0X", "$", "x", "X", "FFFFFFFF", "2147483647", "2147483648",
                     "00000000"],
}


def main():
    for target, cases in (("ini_read", INI_READ), ("ini_write", INI_WRITE),
                          ("integer_text", INTEGER_TEXT)):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in cases.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        with open(os.path.join(HERE, "corpus", target + ".dict"), "w") as out:
            for token in DICTS[target]:
                escaped = "".join(c if 0x20 <= ord(c) < 0x7f and c not in '"\\'
                                  else "\\x%02X" % ord(c) for c in token)
                out.write(f'"{escaped}"\n')


if __name__ == "__main__":
    main()
