#!/usr/bin/env python3
"""The include graph of source/, unit by unit, checked against the direction the units build in.

    tools/include-graph.py [source folder]      (default: source/ beside tools/)

Prints one line per pair of units that one includes the other ("editor -> plugin  (12)") and
exits with status 1, naming the includes at fault, when
  - a unit includes a header of a unit that is not below it in BELOW (the libraries' links, so
    such an include does not compile either), or the units' order has a circle,
  - files include each other in a circle,
  - a quoted include names no header of source/, or a header name is in two folders: every header
    is included by its bare name, so each name must find exactly one file.
A unit is a folder of source/; editor/framework, built into the editor's library, counts as a unit
of its own below the editor. `cmake --graphviz=targets.dot <build tree>` draws the libraries' links.
"""

import os
import re
import sys

# Each unit and the units directly below it, as cmake/Units.cmake links their libraries (the
# LV2 entry points build into the LV2 plug-in, on the plug-in library). A unit may include
# the units below it and theirs, in turn.
BELOW = {
    "model": [],
    "engine": ["model"],
    "persistence": ["model"],
    "editing": ["model"],
    "plugin": ["engine", "persistence"],
    "editor/framework": [],
    "editor": ["editor/framework", "plugin", "editing"],
    "app": ["editor"],
    "formats": ["app"],
    "lv2": ["plugin"],
}


def reachable(unit):
    """The units that a unit may include: those below it, and theirs."""
    found = []
    waiting = list(BELOW[unit])
    while waiting:
        lower = waiting.pop()
        if lower not in found:
            found.append(lower)
            waiting += BELOW[lower]
    return found


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def unit_files(source):
    """{unit: [path relative to source]} for every source file of a unit folder."""
    units = {}
    for unit in BELOW:
        folder = os.path.join(source, unit)
        if not os.path.isdir(folder):
            continue
        units[unit] = sorted(os.path.join(unit, name) for name in os.listdir(folder)
                             if name.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(folder, name)))
    return units


def quoted_includes(path):
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def file_circle(graph):
    """One circle of files as a list that starts and ends with the same file, or None."""
    state = {}
    for start in sorted(graph):
        if start in state:
            continue
        state[start] = "open"
        path = [start]
        stack = [iter(sorted(graph[start]))]
        while stack:
            following = next(stack[-1], None)
            if following is None:
                state[path.pop()] = "done"
                stack.pop()
            elif state.get(following) == "open":
                return path[path.index(following):] + [following]
            elif following not in state:
                state[following] = "open"
                path.append(following)
                stack.append(iter(sorted(graph[following])))
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "source")
    units = unit_files(source)
    problems = []

    unknown = sorted(set(os.listdir(source)) - {unit.split("/")[0] for unit in BELOW})
    problems += ["source/%s is not a unit of the graph: add it to BELOW" % name
                 for name in unknown if os.path.isdir(os.path.join(source, name))]

    for unit in BELOW:
        if unit in reachable(unit):
            problems.append("the units below %s include %s itself" % (unit, unit))

    unit_of = {path: unit for unit, paths in units.items() for path in paths}
    headers = {}
    for path in unit_of:
        if path.endswith(".h"):
            headers.setdefault(os.path.basename(path), []).append(path)
    for name, paths in sorted(headers.items()):
        if len(paths) > 1:
            problems.append("%s is in more than one folder: %s" % (name, ", ".join(paths)))

    file_graph = {path: set() for path in unit_of}
    edges = {}
    for path, unit in sorted(unit_of.items()):
        for number, name in quoted_includes(os.path.join(source, path)):
            found = headers.get(os.path.basename(name), [])
            if len(found) != 1 or os.path.basename(name) != name:
                problems.append('%s:%d includes "%s", which is not one header of source/ by bare name'
                                % (path, number, name))
                continue
            target = found[0]
            file_graph[path].add(target)
            target_unit = unit_of[target]
            if target_unit == unit:
                continue
            edges[(unit, target_unit)] = edges.get((unit, target_unit), 0) + 1
            if target_unit not in reachable(unit):
                problems.append('%s:%d includes "%s": %s may not include %s'
                                % (path, number, name, unit, target_unit))

    for (unit, target_unit), count in sorted(edges.items()):
        print("%-16s -> %-16s (%d)" % (unit, target_unit, count))

    circle = file_circle(file_graph)
    if circle:
        problems.append("files include each other in a circle: " + " -> ".join(circle))

    for problem in problems:
        print("include graph: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
