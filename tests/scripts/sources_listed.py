#!/usr/bin/env python3
"""Fails naming each C++ source of the tree that no CMake list names.

Targets list their sources one by one (only halvex/src is taken by a glob), so
a new file that nobody adds to a list would be left out of the build without a
word; a test file so left out would never run. A source counts as listed when
a CMakeLists.txt or .cmake file in its folder or one above names it by its path
from there (or by its stem, where that list builds "${name}.cc" from names),
or a script of the tree that builds it apart names it by its path from the top.

    sources_listed.py ROOT
"""
import os
import re
import sys

GLOBBED = ('halvex/src/',)  # the one list made by a glob (CMakeLists.txt)
SKIP_DIRS = {'build', '.git', '__pycache__', 'fixtures'}


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    lists = {}  # folder -> the text of its CMake files
    sources = []
    scripts = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith('build'))
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, '/')
        rel_dir = '' if rel_dir == '.' else rel_dir
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if name == 'CMakeLists.txt' or name.endswith('.cmake'):
                with open(path, encoding='utf-8') as f:
                    lists[rel_dir] = lists.get(rel_dir, '') + f.read()
            elif name.endswith('.sh'):
                with open(path, encoding='utf-8', errors='replace') as f:
                    scripts.append(f.read())
            elif name.endswith('.cc'):
                sources.append(f'{rel_dir}/{name}' if rel_dir else name)
    unlisted = []
    for source in sources:
        if source.startswith(GLOBBED):
            continue
        parts = source.split('/')
        listed = False
        for depth in range(len(parts) - 1, -1, -1):
            folder = '/'.join(parts[:depth])
            tail = '/'.join(parts[depth:])
            text = lists.get(folder)
            if text and re.search(r'(^|[\s/(}])' + re.escape(tail) + r'($|[\s)])', text, re.M):
                listed = True
                break
            stem = tail[:-len('.cc')]
            if text and '/' not in stem and re.search(r'\$\{\w+\}\.cc', text) and \
                    re.search(r'(^|\s)' + re.escape(stem) + r'($|[\s)])', text, re.M):
                listed = True
                break
        if not listed and any('/' + source in script for script in scripts):
            listed = True
        if not listed:
            unlisted.append(source)
    for source in unlisted:
        print(f'{source}: no CMake list names it (add it to its target\'s sources)')
    if unlisted:
        return 1
    print(f'{len(sources)} sources, each named by a CMake list')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
