#!/usr/bin/env python3
"""The installers' wait for a running client (packaging/windows-update.nsh),
run under Wine.

    windows_update_nsh_test.py MAKENSIS WINE64 WINE_PROGRAMS_DIR

An installer and its uninstaller are made with makensis from the real file,
calling it as CPack's script does: the installer before it writes its
files, the uninstaller before it deletes them. A running client stands in
as Wine's cmd.exe under the client's file name (and under the engine's
process's), held open until the test lets it end: Wine, like Windows,
refuses to open a running program's file for writing. The wineserver and the
prefix are the wine build's (the environment of this test).
"""

import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
NSH = HERE.parents[1] / "packaging" / "windows-update.nsh"
MAKENSIS = WINE = WINE_PROGRAMS = None

SCRIPT = r"""
Target amd64-unicode
Name "zclient-update-test"
OutFile "{out}"
RequestExecutionLevel user
!define zclientProgramDir bin
!include "{nsh}"
Section
  Call zclientWaitForClientEnd
  FileOpen $0 "$INSTDIR\written.txt" w
  FileWrite $0 "written"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call zclientRestartIfAsked
SectionEnd
Section Uninstall
  Call un.zclientWaitForClientEnd
  Delete "$INSTDIR\written.txt"
SectionEnd
"""


def build(folder, name, *defines):
    script = folder / (name + ".nsi")
    script.write_text(SCRIPT.format(out=folder / (name + ".exe"), nsh=NSH), encoding="utf-8")
    subprocess.run([MAKENSIS, "-WX", "-V2", *defines, str(script)], check=True, timeout=120)
    return folder / (name + ".exe")


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class WaitForClientEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.built = Path(tempfile.mkdtemp(prefix="windows-update-nsh-"))
        cls.installer = build(cls.built, "installer")
        # A silent install that gives up after 2 s rather than a minute.
        cls.impatient = build(cls.built, "impatient", "-DzclientClientEndWaitMs=2000")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.built)

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="windows-update-root-"))
        self.addCleanup(shutil.rmtree, self.root)
        (self.root / "bin").mkdir()

    def hold(self, name):
        """Runs a program as bin/<name> until the returned function lets it end."""
        program = self.root / "bin" / name
        shutil.copy(WINE_PROGRAMS / "cmd.exe", program)
        holder = subprocess.Popen([WINE, str(program), "/c", "echo running& pause"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        self.assertIn(b"running", holder.stdout.readline())

        def end():
            if holder.poll() is None:
                holder.communicate(b"\r\n", timeout=30)

        self.addCleanup(end)
        return end

    def start(self, program, *args):
        return subprocess.Popen([WINE, str(program), "/S", *args],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def install(self, installer=None):
        # /D= last and unquoted, as NSIS reads it.
        return self.start(installer or self.installer, "/D=" + windows_path(self.root))

    def written(self):
        return (self.root / "written.txt").exists()

    def test_with_no_client_running_it_installs_at_once(self):
        # The client's file there but not running, as after the player closed it.
        shutil.copy(WINE_PROGRAMS / "cmd.exe", self.root / "bin" / "zclient.exe")
        self.assertEqual(self.install().wait(60), 0)
        self.assertTrue(self.written())

    def test_it_writes_only_once_the_client_has_ended(self):
        for name in ("zclient.exe", "QtWebEngineProcess.exe"):
            with self.subTest(name):
                (self.root / "written.txt").unlink(missing_ok=True)
                end = self.hold(name)
                installer = self.install()
                time.sleep(3)
                self.assertIsNone(installer.poll(), "the installer did not wait")
                self.assertFalse(self.written())
                end()
                self.assertEqual(installer.wait(60), 0)
                self.assertTrue(self.written())
                (self.root / "bin" / name).unlink()

    def test_the_uninstaller_deletes_only_once_the_client_has_ended(self):
        self.assertEqual(self.install().wait(60), 0)
        end = self.hold("zclient.exe")
        # _?= runs it in place, as CPack's installer runs the old one.
        uninstaller = self.start(self.root / "uninstall.exe", "_?=" + windows_path(self.root))
        time.sleep(3)
        self.assertIsNone(uninstaller.poll(), "the uninstaller did not wait")
        self.assertTrue(self.written())
        end()
        self.assertEqual(uninstaller.wait(60), 0)
        self.assertFalse(self.written())

    def test_a_silent_install_gives_up_having_written_nothing(self):
        self.hold("zclient.exe")
        started = time.monotonic()
        self.assertEqual(self.install(self.impatient).wait(60), 3)
        self.assertGreaterEqual(time.monotonic() - started, 2)
        self.assertFalse(self.written())


if __name__ == "__main__":
    MAKENSIS, WINE, WINE_PROGRAMS = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    unittest.main(argv=sys.argv[:1])
