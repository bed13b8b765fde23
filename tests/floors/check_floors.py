#!/usr/bin/env python3
"""Fails when an include in src/ or plugins/ runs upward between the floors of the program.

Floors, lowest first: 1 the text codecs (codec's core), 2 the foundation (and the plug-ins), 3 the
workbenches' cores, 4 the services, 5 the workbenches' panels, 6 the window. A file may include its
own floor and the floors below it. The CLI stands on floors 1-3 and nothing includes it. A file of a
workbench folder is panel-side when its name is given to moheng_panels in that folder's CMake files.
"""
import pathlib
import re
import sys

WORKBENCHES = {"codec", "regex", "json", "script", "crypto", "http", "preferences"}
FIXED = {"foundation": 2, "services": 4, "window": 6, "cli": 3}
NAMES = {1: "text codecs", 2: "foundation", 3: "workbench core", 4: "services", 5: "workbench panel", 6: "window"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
PANEL_SOURCES = re.compile(r"target_sources\(\s*moheng_panels\s+PRIVATE\s+([^)]*)\)", re.S)


def panel_stems(folder):
    stems = set()
    for cmake in list(folder.glob("CMakeLists.txt")) + list(folder.glob("*.cmake")):
        for block in PANEL_SOURCES.findall(cmake.read_text(encoding="utf-8")):
            for name in block.split():
                stems.add(pathlib.PurePath(name).stem)
    return stems


def floor_of(rel, panels):
    """rel: path under src/ ("json/json_panel.h"); None for files outside the floors."""
    top = rel.parts[0]
    if top in FIXED:
        return FIXED[top]
    if top in WORKBENCHES:
        if pathlib.PurePath(rel).stem in panels[top]:
            return 5
        return 1 if top == "codec" else 3
    return None


def main(root):
    src = root / "src"
    panels = {w: panel_stems(src / w) for w in WORKBENCHES}
    faults = []
    files = [p for p in src.rglob("*") if p.suffix in (".h", ".cpp")]
    files += [p for p in (root / "plugins").rglob("*") if p.suffix in (".h", ".cpp")]
    if not files:
        faults.append(f"no sources found under {root}")
    for path in sorted(files):
        if path.is_relative_to(src):
            rel = path.relative_to(src)
            own = floor_of(rel, panels)
            folder = rel.parts[0]
        else:
            rel, own, folder = path.relative_to(root), 2, "plugins"
        if own is None:
            faults.append(f"{path.relative_to(root)}: in no floor (a new folder belongs in check_floors.py)")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target_rel = pathlib.PurePath(target)
            if not (src / target_rel).exists():
                continue  # a header of a library, or one beside the file
            other = floor_of(target_rel, panels)
            if target_rel.parts[0] == "cli" and folder != "cli":
                faults.append(f"{path.relative_to(root)} includes {target}: nothing stands on the CLI")
            elif other is not None and other > own:
                faults.append(f"{path.relative_to(root)} ({NAMES[own]}) includes {target} ({NAMES[other]})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
