#!/usr/bin/env python3
"""Checks an installed Windows tree of the client, as the installer leaves it.

    check-windows-tree.py ROOT [--bindir bin] [--system-dir DIR] [--updater]

ROOT is the install folder (what the installer's /D= named). The program is
ROOT/<bindir>/zclient.exe with its qt.conf; every other place is found as
Qt finds it, through qt.conf's [Paths] and Qt's defaults on Windows:

- the WebEngine process in LibraryExecutables (bin),
- its resources (qtwebengine_resources.pak, icudtl.dat) in Data/resources,
- its locales in Translations/qtwebengine_locales (Turkish among them),
- the Windows platform plugin in Plugins/platforms,
- the Visual C++ runtime and libcurl beside the program, and WinSparkle's
  DLL with --updater (a build with ZCLIENT_APPCAST_URL),
- no plugins of a kind the client does not use (positioning: pages are
  refused location),
- and every DLL that the program, the process, the DLLs beside them and
  every plugin import, in the program's folder or in the system folder (the
  C++ runtime must not come from there: an older one may be installed).

Prints what is wrong, one line each, and exits 1 if anything is.
"""

import argparse
import configparser
import os
import struct
import sys
from pathlib import Path

PROGRAM = "zclient.exe"
PROCESS = "QtWebEngineProcess.exe"
RESOURCES = ("qtwebengine_resources.pak", "icudtl.dat")
LOCALES = ("en-US.pak", "tr.pak")
CXX_RUNTIME = ("msvcp140.dll", "vcruntime140.dll", "vcruntime140_1.dll")
CURL = ("libcurl.dll",)
UPDATER = ("WinSparkle.dll",)
# Plugin kinds the client never loads, and why.
UNUSED_PLUGINS = {"position": "the client uses no positioning"}
# Every DLL of the Visual C++ runtime: beside the program, never the system's.
CXX_RUNTIME_PREFIXES = ("msvcp140", "vcruntime140", "concrt140", "vccorlib140")
# Qt's defaults on Windows for what qt.conf leaves out.
DEFAULT_PATHS = {
    "prefix": ".",
    "libraryexecutables": "bin",
    "data": ".",
    "translations": "translations",
    "plugins": "plugins",
}


def qt_paths(program_dir):
    """The folders Qt reads from qt.conf beside the program, or None without one."""
    conf = program_dir / "qt.conf"
    if not conf.is_file():
        return None
    parser = configparser.ConfigParser()
    parser.read(conf, encoding="utf-8")
    paths = dict(DEFAULT_PATHS)
    if parser.has_section("Paths"):
        for key, value in parser.items("Paths"):
            paths[key.lower()] = value.strip()
    prefix = (program_dir / paths["prefix"]).resolve()
    return {key: (prefix / value).resolve() if key != "prefix" else prefix
            for key, value in paths.items()}


def imported_dlls(path):
    """The DLL names a PE file imports (lower case), or None if it is no PE file."""
    data = path.read_bytes()
    if data[:2] != b"MZ" or len(data) < 0x40:
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]
    sections = []
    first = optional + optional_size
    for i in range(sections_count):
        size, rva, _, raw = struct.unpack_from("<IIII", data, first + 40 * i + 8)
        sections.append((rva, size, raw))

    def offset(rva):
        for start, size, raw in sections:
            if start <= rva < start + max(size, 1):
                return raw + rva - start
        raise ValueError("address outside every section")

    names = set()
    if import_rva == 0:
        return names
    entry = offset(import_rva)
    while True:
        descriptor = struct.unpack_from("<IIIII", data, entry)
        if not any(descriptor):
            break
        name_at = offset(descriptor[3])
        names.add(data[name_at:data.index(b"\0", name_at)].decode("ascii").lower())
        entry += 20
    return names


def files_in(folder):
    return {p.name.lower() for p in folder.iterdir() if p.is_file()} if folder.is_dir() else set()


def check_imports(binaries, system_dir):
    """Every import of every binary, found in its folder or (but the C++
    runtime) in system_dir. `binaries` pairs each file with the folder Windows
    looks in first for what it imports: the program's own for the program,
    the DLLs beside it and the plugins alike. A plugin is loaded by its full
    path, and what it imports is looked for as if loaded by name alone: in
    the program's folder, not the plugin's."""
    problems = []
    system = files_in(system_dir) if system_dir else None
    for binary, folder in binaries:
        imports = imported_dlls(binary)
        if imports is None:
            problems.append("%s: not a Windows program or DLL" % binary)
            continue
        beside = files_in(folder)
        where = "beside it" if folder == binary.parent else "in %s" % folder
        for name in sorted(imports):
            if name in beside or name.startswith(("api-ms-win-", "ext-ms-")):
                continue
            if name.startswith(CXX_RUNTIME_PREFIXES):
                problems.append("%s imports %s, which is not %s" % (binary, name, where))
            elif system is not None and name not in system:
                problems.append("%s imports %s, found neither %s nor in %s"
                                % (binary, name, where, system_dir))
    return problems


def check_tree(root, bindir, system_dir, updater=False):
    program_dir = root / bindir
    program = program_dir / PROGRAM
    if not program.is_file():
        return ["no %s in %s" % (PROGRAM, program_dir)]
    paths = qt_paths(program_dir)
    if paths is None:
        return ["no qt.conf beside %s: Qt would look for its parts where it was built" % program]

    problems = []

    def need(folder, names, what):
        for name in names:
            if not (folder / name).is_file():
                problems.append("%s missing: no %s in %s" % (what, name, folder))

    process = paths["libraryexecutables"] / PROCESS
    need(paths["libraryexecutables"], [PROCESS], "the WebEngine process")
    for stray in (root / PROCESS, root / "resources" / PROCESS):
        if stray.is_file() and stray != process:
            problems.append("%s lies where the engine does not look (it looks in %s)"
                            % (stray, paths["libraryexecutables"]))
    need(paths["data"] / "resources", RESOURCES, "the WebEngine resources")
    need(paths["translations"] / "qtwebengine_locales", LOCALES, "the WebEngine locales")
    need(paths["plugins"] / "platforms", ["qwindows.dll"], "the Windows platform plugin")
    need(program_dir, CXX_RUNTIME, "the Visual C++ runtime")
    need(program_dir, CURL, "libcurl")
    if updater:
        need(program_dir, UPDATER, "the updater")
    for kind, why in UNUSED_PLUGINS.items():
        shipped = sorted(p.name for p in (paths["plugins"] / kind).glob("*.dll"))
        if shipped:
            problems.append("%s shipped in %s: %s"
                            % (", ".join(shipped), paths["plugins"] / kind, why))

    binaries = [program] + sorted(p for p in program_dir.glob("*.dll"))
    if process.is_file():
        binaries.append(process)
    binaries = [(binary, binary.parent) for binary in binaries]
    # Every plugin Qt may load, whatever its kind: a missing dependency of
    # one is a feature lost at run time, or the window system itself.
    binaries += [(plugin, program_dir) for plugin in sorted(paths["plugins"].rglob("*.dll"))]
    problems += check_imports(binaries, system_dir)
    return problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", type=Path)
    parser.add_argument("--bindir", default="bin")
    default_system = Path(os.environ.get("SystemRoot", "C:\\Windows")) / "System32"
    parser.add_argument("--system-dir", type=Path,
                        default=default_system if default_system.is_dir() else None,
                        help="where Windows' own DLLs are (default %%SystemRoot%%\\System32)")
    parser.add_argument("--updater", action="store_true",
                        help="the program was built with the updater (WinSparkle)")
    args = parser.parse_args(argv)
    problems = check_tree(args.root.resolve(), args.bindir, args.system_dir, args.updater)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("check-windows-tree: %s is complete" % args.root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
