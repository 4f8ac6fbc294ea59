#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every #include of the project's own headers must follow the layers.

Each folder is one library, and a folder may include only its own headers
and those of the folders below it, as the table says. The check reads every
C++ file of the tree and names each include that runs against the table,
with its file and line. Tests, benchmarks and fuzz targets may include
anything.
"""
import pathlib
import re
import sys

# Folder: the folders directly below it that it may use. Whatever those may
# use, it may use too.
LAYERS = {
    "text": [],
    "format": ["text"],
    "screen": ["text"],
    "hosts/headless": ["screen"],
    "hosts/window": ["screen"],
    "hosts/web": ["screen"],
    "pages": ["screen", "format"],
    "drills": ["pages"],
    "shell": ["drills"],
    "app": ["shell", "hosts/headless", "hosts/window", "hosts/web"],
    # The compiler; its preview draws a page with the engine itself.
    "tools/coursec": ["format", "text", "shell", "hosts/headless"],
    "tools/fontsheet": ["screen", "hosts/headless"],
    "tools/icon": ["screen", "hosts/headless"],
}
# Folders whose files may include anything of the project.
FREE = ["tests", "bench", "fuzz"]


def closure(folder, seen=None):
    seen = set() if seen is None else seen
    for below in LAYERS[folder]:
        if below not in seen:
            seen.add(below)
            closure(below, seen)
    return seen


def folder_of(path):
    """The layer a repository-relative path belongs to, or None."""
    best = None
    for folder in list(LAYERS) + FREE:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def check(root):
    problems = []
    files = sorted(p for ext in ("*.cpp", "*.h") for p in root.rglob(ext))
    for path in files:
        rel = path.relative_to(root).as_posix()
        if rel.split("/")[0].startswith("build") or "/node_modules/" in rel:
            continue
        layer = folder_of(rel)
        if layer is None:
            problems.append(f"{rel}: is in no layer of the table")
            continue
        allowed = None if layer in FREE else closure(layer) | {layer}
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if not (root / target).is_file():
                problems.append(f"{rel}:{number}: includes {target}, which is no file of the project "
                                "(write project includes from the top of the tree)")
                continue
            target_layer = folder_of(target)
            if allowed is not None and target_layer not in allowed:
                problems.append(f"{rel}:{number}: {layer}/ may not include {target} "
                                f"({target_layer}/ is not below it)")
    return problems


def self_test():
    """The check must catch an upward include, a stray file and a path that is no file."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in {
            "shell/menu.h": "#pragma once\n",
            "screen/display.h": "#pragma once\n",
            "pages/engine.cpp": '#include "screen/display.h"\n\n#include "shell/menu.h"\n',
            "text/cp.cpp": '#include "text/missing.h"\n',
            "stray/x.cpp": "",
            "tests/t.cpp": '#include "shell/menu.h"\n',
        }.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        got = check(root)
    want = [
        "pages/engine.cpp:3: pages/ may not include shell/menu.h (shell/ is not below it)",
        "stray/x.cpp: is in no layer of the table",
        "text/cp.cpp:1: includes text/missing.h, which is no file of the project "
        "(write project includes from the top of the tree)",
    ]
    if got != want:
        print("the layering check found:\n  " + "\n  ".join(got) + "\ninstead of:\n  " + "\n  ".join(want))
        return 1
    print("the layering check catches what it should")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print("every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
