#!/usr/bin/env python3
"""Checks that the project's folders include downwards only.

Reads every #include "..." of the source folders, resolves it to a file of the
tree and so to its folder, and fails naming each include that goes to a folder
later in include_order.txt (upwards) or to one on the same line (sideways), and
each include of halvex/src from a folder that must use the public headers.

    include_graph.py ROOT            every rule but the waived ones
    include_graph.py ROOT --waived   only the waived ones: exit 77 (skip) while
                                     they are broken, 1 once nothing breaks them
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_SUFFIXES = ('.h', '.hpp', '.cc', '.cpp', '.c', '.def', '.inc')
SKIP_DIRS = {'build', '.git', '__pycache__', 'node_modules'}
# Where the build looks for "a/b.h" besides the including file's folder.
INCLUDE_ROOTS = ['', 'include', 'halvex/include', 'tools', 'tests']
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_order(path):
    levels, public_only, waived = [], set(), set()
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].split()
            if not line:
                continue
            if line[0] == 'public-only':
                public_only.update(line[1:])
            elif line[0] == 'waive':
                if len(line) != 4 or line[2] != '->':
                    sys.exit(f'{path}:{number}: expected "waive FOLDER -> FOLDER"')
                waived.add((line[1], line[3]))
            else:
                levels.append(line)
    level_of = {folder: i for i, line in enumerate(levels) for folder in line}
    return level_of, public_only, waived


def folder_of(rel, level_of):
    best = None
    for folder in level_of:
        if (rel == folder or rel.startswith(folder + '/')) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def source_files(root, level_of):
    tops = {folder.split('/')[0] for folder in level_of}
    for top in sorted(tops):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS)
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/')


def resolve(root, rel, target, by_name):
    """The tree's file that "target" included from rel names, or None."""
    candidates = [os.path.join(os.path.dirname(rel), target)]
    candidates += [os.path.join(r, target) for r in INCLUDE_ROOTS]
    for c in candidates:
        c = os.path.normpath(c).replace(os.sep, '/')
        if not c.startswith('../') and os.path.isfile(os.path.join(root, c)):
            return c
    # A bare name found through a target's private include folder
    # (halvex/src, tests/threads): the one file of the tree that ends so.
    matches = by_name.get(target.split('/')[-1], [])
    matches = [m for m in matches if m == target or m.endswith('/' + target)]
    return matches[0] if len(matches) == 1 else None


def check(root, order_path):
    level_of, public_only, waived = read_order(order_path)
    files = list(source_files(root, level_of))
    by_name = {}
    for f in files:
        by_name.setdefault(f.split('/')[-1], []).append(f)
    faults, waived_faults = [], []
    for rel in files:
        here = folder_of(rel, level_of)
        if here is None:
            faults.append(f'{rel}: in no folder of {os.path.basename(order_path)}')
            continue
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            line = text.count('\n', 0, match.start()) + 1
            found = resolve(root, rel, target, by_name)
            if found is None:
                continue  # made by the build, or outside the tree
            there = folder_of(found, level_of)
            if there is None or there == here:
                continue
            where = f'{rel}:{line}: #include "{target}" ({found})'
            fault = None
            if here.split('/')[0] in public_only and there == 'halvex/src':
                fault = f'{where}: {here} uses the database library through its public headers only'
            elif level_of[there] > level_of[here]:
                fault = f'{where}: {here} includes {there}, which is above it'
            elif level_of[there] == level_of[here]:
                fault = f'{where}: {here} includes {there}, beside it'
            if fault:
                (waived_faults if (here, there) in waived else faults).append(fault)
    return faults, waived_faults, waived


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    order_path = os.path.join(HERE, 'include_order.txt')
    faults, waived_faults, waived = check(root, order_path)
    if '--waived' in argv[2:]:
        if not waived:
            print('nothing is waived')
            return 0
        if waived_faults:
            print('\n'.join(waived_faults))
            rules = ', '.join(f'{a} -> {b}' for a, b in sorted(waived))
            print(f'skipped: the waived includes above ({rules}) are still there; delete the "waive" '
                  f'line of tests/scripts/include_order.txt once they are gone')
            return 77
        print('nothing breaks the waived rules any more: delete the "waive" line of '
              'tests/scripts/include_order.txt to switch the check on')
        return 1
    if faults:
        print('\n'.join(faults))
        print(f'{len(faults)} include(s) against the order of tests/scripts/include_order.txt')
        return 1
    print(f'includes follow tests/scripts/include_order.txt ({len(waived_faults)} waived)')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
