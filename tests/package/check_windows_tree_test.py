#!/usr/bin/env python3
"""The installed tree's check (check-windows-tree.py) on trees made here.

    check_windows_tree_test.py PROGRAM.exe [WINE_DLL_DIR]

PROGRAM.exe is a Windows program of the wine build, standing in for
zclient.exe; Wine's own DLLs are real Windows DLLs and stand in for the C++
runtime, libcurl and the system folder. The tree is laid out as Qt's deploy
script and the installer leave it; each case then breaks one part of it.
"""

import importlib.machinery
import shutil
import sys
import tempfile
import types
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Its file name is no module name: it is loaded by hand.
loader = importlib.machinery.SourceFileLoader("check_windows_tree",
                                              str(HERE / "check-windows-tree.py"))
check = types.ModuleType(loader.name)
loader.exec_module(check)

PROGRAM = None
WINE_DLLS = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows")


class TreeCheck(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="windows-tree-"))
        self.addCleanup(shutil.rmtree, self.root)
        self.system = self.root.parent / (self.root.name + "-system32")
        self.system.mkdir()
        self.addCleanup(shutil.rmtree, self.system)
        for name in ("kernel32.dll", "msvcrt.dll", "ntdll.dll", "ucrtbase.dll", "ws2_32.dll"):
            shutil.copy(WINE_DLLS / name, self.system / name)
        bin_dir = self.root / "bin"
        bin_dir.mkdir()
        shutil.copy(PROGRAM, bin_dir / "zclient.exe")
        shutil.copy(PROGRAM, bin_dir / "QtWebEngineProcess.exe")
        (bin_dir / "qt.conf").write_text("[Paths]\nPrefix = ..\n", encoding="utf-8")
        for name in ("msvcp140.dll", "vcruntime140.dll", "vcruntime140_1.dll"):
            shutil.copy(WINE_DLLS / name, bin_dir / name)
        # Any DLL will do for libcurl's: it is found by name.
        shutil.copy(WINE_DLLS / "msvcrt.dll", bin_dir / "libcurl.dll")
        self.touch("resources/qtwebengine_resources.pak", "resources/icudtl.dat",
                   "translations/qtwebengine_locales/en-US.pak",
                   "translations/qtwebengine_locales/tr.pak")
        shutil.copy(WINE_DLLS / "msvcrt.dll", self.place("plugins/platforms/qwindows.dll"))

    def place(self, relative):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        return path

    def touch(self, *relatives):
        for relative in relatives:
            self.place(relative).write_bytes(b"")

    def problems(self):
        return check.check_tree(self.root, "bin", self.system)

    def test_the_tree_as_installed_passes(self):
        self.assertEqual(self.problems(), [])

    def test_each_missing_part_is_named(self):
        cases = [
            ("bin/QtWebEngineProcess.exe", "the WebEngine process missing"),
            ("resources/qtwebengine_resources.pak", "the WebEngine resources missing"),
            ("resources/icudtl.dat", "the WebEngine resources missing"),
            ("translations/qtwebengine_locales/tr.pak", "the WebEngine locales missing"),
            ("plugins/platforms/qwindows.dll", "the Windows platform plugin missing"),
            ("bin/msvcp140.dll", "the Visual C++ runtime missing"),
            ("bin/vcruntime140.dll", "imports vcruntime140.dll, which is not beside it"),
            ("bin/vcruntime140_1.dll", "the Visual C++ runtime missing"),
            ("bin/libcurl.dll", "libcurl missing"),
            ("bin/qt.conf", "no qt.conf beside"),
        ]
        for relative, message in cases:
            with self.subTest(relative):
                saved = self.root / relative
                data = saved.read_bytes()
                saved.unlink()
                try:
                    problems = self.problems()
                    self.assertTrue(any(message in p for p in problems), problems)
                finally:
                    saved.write_bytes(data)

    def test_a_build_with_the_updater_needs_its_dll_and_its_imports(self):
        updater = self.root / "bin/WinSparkle.dll"
        problems = check.check_tree(self.root, "bin", self.system, updater=True)
        self.assertTrue(any("the updater missing: no WinSparkle.dll" in p for p in problems),
                        problems)
        # Any DLL stands in for it; what it imports is checked as the rest.
        shutil.copy(WINE_DLLS / "iphlpapi.dll", updater)
        for name in ("advapi32.dll", "nsi.dll", "dnsapi.dll"):
            shutil.copy(WINE_DLLS / name, self.system / name)
        self.assertEqual(check.check_tree(self.root, "bin", self.system, updater=True), [])
        (self.system / "dnsapi.dll").unlink()
        problems = check.check_tree(self.root, "bin", self.system, updater=True)
        self.assertTrue(any(p.startswith(str(updater)) for p in problems), problems)

    def test_the_process_where_windeployqt_leaves_it_fails(self):
        (self.root / "bin/QtWebEngineProcess.exe").rename(self.root / "QtWebEngineProcess.exe")
        problems = self.problems()
        self.assertTrue(any("where the engine does not look" in p for p in problems), problems)
        self.assertTrue(any("the WebEngine process missing" in p for p in problems), problems)

    def test_places_follow_qt_conf(self):
        # Resources moved with qt.conf's Data: still found; not moved: missing.
        (self.root / "bin/qt.conf").write_text("[Paths]\nPrefix = ..\nData = data\n",
                                               encoding="utf-8")
        self.assertTrue(any("resources missing" in p for p in self.problems()))
        (self.root / "resources").rename(self.place("data/resources"))
        self.assertEqual(self.problems(), [])

    def test_a_plugins_imports_are_sought_in_the_programs_folder(self):
        # Qt loads a plugin by its path, and Windows looks for what the
        # plugin imports in the program's folder, never in the plugin's.
        plugin = self.place("plugins/tls/qschannelbackend.dll")
        shutil.copy(WINE_DLLS / "iphlpapi.dll", plugin)
        for name in ("advapi32.dll", "nsi.dll"):
            shutil.copy(WINE_DLLS / name, self.system / name)
        shutil.copy(WINE_DLLS / "dnsapi.dll", self.root / "bin/dnsapi.dll")
        self.assertEqual(self.problems(), [])

        (self.root / "bin/dnsapi.dll").rename(plugin.parent / "dnsapi.dll")
        problems = self.problems()
        self.assertTrue(any(p.startswith(str(plugin)) and "imports dnsapi.dll, found neither in "
                            in p for p in problems), problems)

    def test_positioning_plugins_are_named(self):
        # windeployqt ships them with Qt Positioning, which the engine links;
        # the NMEA one imports Qt6SerialPort.dll.
        shutil.copy(WINE_DLLS / "msvcrt.dll", self.place("plugins/position/qtposition_nmea.dll"))
        problems = self.problems()
        self.assertTrue(any("qtposition_nmea.dll shipped in " in p
                            and "the client uses no positioning" in p for p in problems), problems)

    def test_an_import_found_nowhere_is_named(self):
        (self.system / "msvcrt.dll").unlink()
        problems = self.problems()
        self.assertTrue(any("imports msvcrt.dll, found neither" in p for p in problems), problems)


if __name__ == "__main__":
    PROGRAM = Path(sys.argv[1])
    if len(sys.argv) > 2:
        WINE_DLLS = Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
