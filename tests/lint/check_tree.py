#!/usr/bin/python3
"""Checks that keep the tree honest, run by `make test` (tests/lint).

    check_tree.py format        C++ sources as clang-format (Debian 12's) makes them
    check_tree.py editorconfig  every text file as .editorconfig says
    check_tree.py python        every Python file clean by flake8 (.flake8)
    check_tree.py workflows     the GitHub workflows as GitHub reads them: keys,
                                values and expressions (tools/workflow-lint)

Each lists what is wrong, file by file, and exits 1 if anything is.
"""

import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CLANG_FORMAT = "clang-format-14"
CXX_SUFFIXES = {".cpp", ".h"}
# Never the project's own: what a build or a run leaves in the tree.
SKIPPED_DIRS = {".git", "build", "out", ".cache", "__pycache__", "node_modules"}


def tree_files():
    """The project's files: git's list in a checkout, else every file but a build's."""
    try:
        listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                                capture_output=True).stdout.decode().split("\0")
        return sorted(ROOT / name for name in listed if name and (ROOT / name).is_file())
    except (OSError, subprocess.CalledProcessError):
        return sorted(p for p in ROOT.rglob("*")
                      if p.is_file() and not SKIPPED_DIRS & set(p.relative_to(ROOT).parts))


def is_python(path):
    if path.suffix == ".py":
        return True
    if path.suffix:
        return False
    with path.open("rb") as f:
        first = f.readline()
    return first.startswith(b"#!") and b"python" in first


def check_format(files):
    sources = [str(p) for p in files if p.suffix in CXX_SUFFIXES]
    run = subprocess.run([CLANG_FORMAT, "--dry-run", "--Werror", *sources], cwd=ROOT)
    return run.returncode == 0


def check_python(files):
    sources = [str(p) for p in files if is_python(p)]
    run = subprocess.run([sys.executable, "-m", "flake8", *sources], cwd=ROOT)
    ok = run.returncode == 0
    silenced = re.compile(r"#\s*noqa")
    for path in sources:
        if silenced.search(Path(path).read_text(encoding="utf-8")):
            print(f"{path}: a noqa comment: the linter is run, so the code it silences is mended")
            ok = False
    return ok


def editorconfig_faults(path, props):
    data = path.read_bytes()
    if b"\0" in data:
        return []  # not text
    faults = []
    if props.get("charset") == "utf-8":
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as e:
            faults.append(f"not UTF-8 at byte {e.start}")
    if props.get("end_of_line") == "lf" and b"\r" in data:
        faults.append("a carriage return (line ends are LF)")
    if props.get("insert_final_newline") == "true" and data and not data.endswith(b"\n"):
        faults.append("no newline at the end")
    limit = props.get("max_line_length")
    limit = int(limit) if limit and limit.isdigit() else None
    text = data.decode("utf-8", errors="replace")
    for number, line in enumerate(text.split("\n"), 1):
        if props.get("trim_trailing_whitespace") == "true" and line != line.rstrip(" \t"):
            faults.append(f"line {number}: trailing white space")
        indent = line[:len(line) - len(line.lstrip(" \t"))]
        if props.get("indent_style") == "space" and "\t" in indent:
            faults.append(f"line {number}: a tab in the indent (spaces here)")
        if props.get("indent_style") == "tab" and indent.startswith(" "):
            faults.append(f"line {number}: spaces in the indent (tabs here)")
        if limit and len(line) > limit:
            faults.append(f"line {number}: {len(line)} characters (at most {limit})")
    return faults


def check_editorconfig(files):
    import editorconfig  # python3-editorconfig

    ok = True
    for path in files:
        props = editorconfig.get_properties(str(path))
        for fault in editorconfig_faults(path, props):
            print(f"{path.relative_to(ROOT)}: {fault}")
            ok = False
    return ok


WORKFLOW_LINT = ROOT / "tools" / "workflow-lint"


def check_workflows(files):
    workflows = [str(p) for p in files
                 if p.parent == ROOT / ".github" / "workflows" and p.suffix in (".yml", ".yaml")]
    if not (WORKFLOW_LINT / "node_modules" / "@actions" / "workflow-parser").is_dir():
        print(f"{WORKFLOW_LINT.relative_to(ROOT)}: the checker is not installed: "
              "run scripts/install-deps")
        return False
    run = subprocess.run(["node", str(WORKFLOW_LINT / "check-workflows.mjs"), *workflows], cwd=ROOT)
    return run.returncode == 0


def main():
    checks = {"format": check_format, "editorconfig": check_editorconfig,
              "python": check_python, "workflows": check_workflows}
    if len(sys.argv) != 2 or sys.argv[1] not in checks:
        print(__doc__, file=sys.stderr)
        return 2
    return 0 if checks[sys.argv[1]](tree_files()) else 1


if __name__ == "__main__":
    sys.exit(main())
