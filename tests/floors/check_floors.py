#!/usr/bin/env python3
"""Fails when an include in src/ or plugins/ runs upward between the floors of the program.

Floors, lowest first: 1 the text codecs (src/codec), 2 the foundation (src/foundation, its loader and
the plug-ins), 3 the workbenches' cores (src/<workbench>), 4 the services, 5 the shared widgets, 6 the
pages (src/pages/<workbench>), 7 the window. A file may include its own floor and the floors below
it. The CLI stands on floors 1-3 and nothing includes it.

The build already refuses most of this (each library exposes only its own headers); this check also
catches the forms that get past include directories: a path with "..", our own header in angle
brackets, and a bare name that is not the including file's neighbour.
"""
import pathlib
import re
import sys

CORES = {"regex", "json", "script", "crypto", "http", "preferences"}
FIXED = {"codec": 1, "foundation": 2, "services": 4, "widgets": 5, "pages": 6, "window": 7, "cli": 3}
NAMES = {1: "text codecs", 2: "foundation", 3: "workbench core", 4: "services", 5: "widgets", 6: "page",
         7: "window"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def floor_of(rel):
    """rel: path under src/ ("json/json_document.h"); None for files outside the floors."""
    top = rel.parts[0]
    if top in FIXED:
        return FIXED[top]
    if top in CORES:
        return 3
    return None


def main(root):
    src = root / "src"
    own_tops = {p.name for p in src.iterdir() if p.is_dir()}
    own_names = {p.name for p in src.rglob("*.h")}
    faults = []
    files = [p for p in src.rglob("*") if p.suffix in (".h", ".cpp")]
    files += [p for p in (root / "plugins").rglob("*") if p.suffix in (".h", ".cpp")]
    if not files:
        faults.append(f"no sources found under {root}")
    for path in sorted(files):
        if path.is_relative_to(src):
            rel = path.relative_to(src)
            own = floor_of(rel)
            folder = rel.parts[0]
        else:
            rel, own, folder = path.relative_to(root), 2, "plugins"
        if own is None:
            faults.append(f"{path.relative_to(root)}: in no floor (a new folder belongs in check_floors.py)")
            continue
        where = path.relative_to(root)
        for bracket, target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target_rel = pathlib.PurePath(target)
            if ".." in target_rel.parts:
                faults.append(f"{where} includes {target}: a path with '..' gets past the floors")
                continue
            if bracket == "<":
                if target_rel.parts[0] in own_tops and (src / target_rel).is_file():
                    faults.append(f"{where} includes <{target}>: our own headers are included in quotes")
                continue
            if len(target_rel.parts) == 1:
                if not (path.parent / target).exists() and target in own_names:
                    faults.append(f"{where} includes {target}: a bare name is only for a neighbour")
                continue
            if not (src / target_rel).exists():
                continue  # a generated header, or one of a library
            other = floor_of(target_rel)
            if target_rel.parts[0] == "cli" and folder != "cli":
                faults.append(f"{where} includes {target}: nothing stands on the CLI")
            elif other is not None and other > own:
                faults.append(f"{where} ({NAMES[own]}) includes {target} ({NAMES[other]})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
