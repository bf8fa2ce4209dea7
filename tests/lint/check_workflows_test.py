#!/usr/bin/python3
"""The workflow check (tools/workflow-lint) on small workflows: one as GitHub
takes it passes; each fault GitHub would refuse the file for fails it, named
with its line."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[2] / "tools" / "workflow-lint" / "check-workflows.mjs"

SOUND = """\
on:
  push:
  workflow_dispatch:
    inputs:
      server_url:
        required: false
        default: ""
jobs:
  build:
    runs-on: windows-2022
    env:
      SERVER: ${{ inputs.server_url || vars.ZCLIENT_SERVER_URL }}
    steps:
      - id: build
        run: cmake --build build
      - if: success() && steps.build.outcome == 'success'
        env:
          TOKEN: ${{ secrets.SIGN_PASSWORD }}
        run: echo done
"""


def check(text):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "workflow.yml"
        path.write_text(text, encoding="utf-8")
        run = subprocess.run(["node", str(CHECKER), str(path)], capture_output=True, text=True)
        return run.returncode, run.stdout


class WorkflowCheck(unittest.TestCase):
    def test_a_sound_workflow_passes(self):
        self.assertEqual(check(SOUND), (0, ""))

    def test_each_fault_fails_with_its_line(self):
        cases = [
            ("a key GitHub does not know", "    runs-on:", "    timeout-minutez: 5\n    runs-on:",
             "(Line: 10, Col: 5): Unexpected value 'timeout-minutez'"),
            ("an expression cut short", "|| vars.ZCLIENT_SERVER_URL", "|| }}",
             "Unexpected end of expression"),
            ("a context that does not exist", "secrets.SIGN_PASSWORD", "secret.SIGN_PASSWORD",
             "Unrecognized named-value: 'secret'"),
            ("a step's id that is no context of a job's env", "inputs.server_url ||",
             "steps.build.outputs.x ||", "Unrecognized named-value: 'steps'"),
            ("a list where a number stands", "    runs-on:",
             "    timeout-minutes: [5]\n    runs-on:",
             "(Line: 10, Col: 22): A sequence was not expected"),
            ("no YAML", "runs-on: windows-2022", "runs-on: {a: [}", "at line 10, column 19"),
        ]
        for name, old, new, message in cases:
            with self.subTest(name):
                self.assertIn(old, SOUND)
                code, output = check(SOUND.replace(old, new, 1))
                self.assertEqual(code, 1, output)
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
