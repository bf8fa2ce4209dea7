#!/usr/bin/env python3
"""The NSIS installer's own code (packaging/windows-supported.nsh and
windows-installer.nsh.in) in an installer that CPack makes here, run
silently under Wine: on a Windows the client does not run on, the installer
stops with exit status 2 and writes nothing, its install folder included;
on Windows 10 it installs. The uninstaller passes through the signing hook
before it is packed.

    nsis_installer_test.py CMAKE CPACK WINE...

WINE is the command that runs a Windows program (the wine preset's
emulator). Wine here is 64-bit only, so the installer is made for amd64; the
players' installer is CPack's 32-bit one, the same script.
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PACKAGING = Path(__file__).resolve().parents[2] / "packaging"
# Where the installer records itself; an entry left there would have the
# next installer run that uninstaller first.
KEY = "zclient-nsis-check"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + KEY
CMAKE = CPACK = None
WINE = []

PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(zclient_nsis_check VERSION 1.0 LANGUAGES NONE)
install(FILES program.txt DESTINATION bin)
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_FILE_NAME installer)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zelvan Okey")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY @KEY@)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(supported_nsh "@PACKAGING@/windows-supported.nsh")
# Stands in for the signing: the uninstaller, as makensis hands it over.
set(uninstaller_signing "!uninstfinalize 'cp \\"%1\\" \\"@SEEN@\\"' = 0")
configure_file("@PACKAGING@/windows-installer.nsh.in" windows-installer.nsh @ONLY)
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include '${CMAKE_CURRENT_BINARY_DIR}/windows-installer.nsh'")
include(CPack)
"""


class SilentInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="nsis-installer-"))
        source, build = cls.work / "source", cls.work / "build"
        source.mkdir()
        cls.seen = cls.work / "uninstaller-seen.exe"
        (source / "program.txt").write_text("the program\n", encoding="utf-8")
        (source / "CMakeLists.txt").write_text(
            PROJECT.replace("@PACKAGING@", str(PACKAGING)).replace("@SEEN@", str(cls.seen))
            .replace("@KEY@", KEY),
            encoding="utf-8")
        subprocess.run([CMAKE, "-S", source, "-B", build], check=True, capture_output=True)
        made = subprocess.run([CPACK], cwd=build, capture_output=True, text=True)
        if made.returncode != 0:
            raise AssertionError(made.stdout + made.stderr)
        cls.installer = build / "installer.exe"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def wine(self, *args, check=True):
        return subprocess.run(WINE + list(args), capture_output=True, timeout=120, check=check)

    def wine_path(self, windows_path):
        """Where a C:\\ path of the prefix lies here."""
        prefix = subprocess.run(WINE + ["winepath", "-u", windows_path], capture_output=True,
                                text=True, check=True).stdout.strip()
        return Path(prefix)

    def test_the_uninstaller_passes_through_the_signing_hook(self):
        self.assertEqual(self.seen.read_bytes()[:2], b"MZ")

    def test_an_unsupported_windows_gets_nothing_written(self):
        cases = [
            # Wine's version for one program alone: that of the installer's copy.
            ("win7", 2, False),
            ("win10", 0, True),
        ]
        for version, status, installed in cases:
            with self.subTest(version):
                name = "zclient-nsis-%s.exe" % version
                installer = self.work / name
                shutil.copy(self.installer, installer)
                self.wine("reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\" + name,
                          "/v", "Version", "/d", version, "/f")
                self.wine("reg", "delete", UNINSTALL_KEY, "/f", check=False)
                target = "C:\\zclient-nsis-" + version
                folder = self.wine_path(target)
                shutil.rmtree(folder, ignore_errors=True)
                run = self.wine(str(installer), "/S", "/D=" + target, check=False)
                self.assertEqual(run.returncode, status)
                self.assertEqual(folder.exists(), installed)
                if installed:
                    self.assertTrue((folder / "bin" / "program.txt").is_file())
                    # The uninstaller, run in place, takes it all away again.
                    self.wine(target + "\\Uninstall.exe", "/S", "_?=" + target)
                    self.assertFalse((folder / "bin").exists())
                shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    CMAKE, CPACK, WINE = sys.argv[1], sys.argv[2], sys.argv[3:]
    unittest.main(argv=sys.argv[:1])
