#!/usr/bin/env python3
"""bench/report.py rewrites only the measures a run took: the hand-written
text above its mark and the sections of measures not in the results stay as
they were, and the sections come in the order of its table of measures."""

import json
import os
import runpy
import sys
import tempfile
import types
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
report = types.SimpleNamespace(
    **runpy.run_path(os.path.join(HERE, "..", "..", "bench", "report.py")))

MACHINE = {"cores": 3, "cpu": "Test CPU", "ram_mib": 1000, "system": "Linux 1", "qt": "6.4.2"}
HEAD = "# Benchmarks\n\nWritten by hand.\n\n"
KEPT_FIRST = "<!-- measure: startup -->\n## Start-up (an older run)\n\nold figures\n"
KEPT_LAST = "<!-- measure: save -->\n## Saving the settings (an older run)\n\nold save\n"


def result(data):
    return {"taken": "2027-01-02T10:20+00:00", "machine": MACHINE, "load": [0.5, 1.5],
            "note": "", "data": data}


class WriteTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.document = os.path.join(self.folder.name, "BENCHMARKS.md")
        self.results = os.path.join(self.folder.name, "results.json")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, document_text, results):
        with open(self.document, "w") as f:
            f.write(document_text)
        with open(self.results, "w") as f:
            json.dump(results, f)
        report.write(self.results, self.document)
        with open(self.document) as f:
            return f.read()

    def test_a_partial_run_keeps_the_head_and_the_other_measures(self):
        text = self.write(HEAD + report.MARK + "\n\n" + KEPT_FIRST + "\n" + KEPT_LAST,
                          {"windows_size": result({"bytes": 1261568})})
        self.assertTrue(text.startswith(HEAD + report.MARK + "\n"))
        first, new, last = (text.index(s) for s in (KEPT_FIRST, "## Windows edition",
                                                    KEPT_LAST))
        self.assertLess(first, new)
        self.assertLess(new, last)
        self.assertIn("## Windows edition (2027-01-02, 3 cores, Test CPU)", text)
        self.assertIn("| zephrant.exe | 1232 KiB |", text)
        # Written again from the same results, the file stays the same.
        self.assertEqual(self.write(text, {"windows_size": result({"bytes": 1261568})}), text)

    def test_a_new_run_replaces_the_section_of_its_measure(self):
        runs = {"zephrant": [[40.0, 30720, 30720]], "floor+text": [[32.0, 28672, 28672]],
                "floor": [[27.0, 24576, 24576]]}
        text = self.write(HEAD + report.MARK + "\n\n" + KEPT_FIRST,
                          {"startup": result({"runs": runs, "peer_name": None})})
        self.assertNotIn("old figures", text)
        self.assertIn("| Zephrant | 40.0 ms | 1.25 | 1 |", text)
        self.assertIn("**Not met.**", text)

    def test_a_document_without_the_mark_is_left_alone(self):
        with self.assertRaises(SystemExit):
            self.write(HEAD, {"windows_size": result({"bytes": 1})})
        with open(self.document) as f:
            self.assertEqual(f.read(), HEAD)


if __name__ == "__main__":
    unittest.main()
