"""The stub against the module, and the documentation's Python examples against
the stub; run by CTest (python_stubtest, python_examples_mypy).

    check_types.py stubtest                 mypy's stubtest on vorn (PYTHONPATH finds it)
    check_types.py examples ROOT            mypy --strict on every ```python block of
                                            ROOT/README.md, ROOT/python/README.md, ROOT/docs/*.md

Exits 77 (skipped) when mypy is not installed for this interpreter.
"""
import glob
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77


def stub_env():
    """The stub is beside the module, whose directory is on PYTHONPATH."""
    return dict(os.environ, MYPYPATH=os.environ.get("PYTHONPATH", ""))


def stubtest():
    return subprocess.run([sys.executable, "-m", "mypy.stubtest", "--concise", "vorn"], env=stub_env()).returncode


def examples(root):
    docs = [os.path.join(root, "README.md"), os.path.join(root, "python", "README.md")]
    docs += sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    with tempfile.TemporaryDirectory() as out:
        files = []
        for doc in docs:
            with open(doc, encoding="utf-8") as f:
                blocks = re.findall(r"^```python\n(.*?)^```", f.read(), re.S | re.M)
            stem = os.path.relpath(doc, root).replace(os.sep, "_").replace(".", "_")
            for i, block in enumerate(blocks):
                files.append(os.path.join(out, "%s_%d.py" % (stem, i + 1)))
                with open(files[-1], "w", encoding="utf-8") as f:
                    f.write(block)
        if not files:
            print("no ```python blocks in %s" % ", ".join(docs))
            return 1
        done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                               "--cache-dir", os.path.join(out, ".cache")] + files, env=stub_env())
        return done.returncode


def main(argv):
    if importlib.util.find_spec("mypy") is None:
        print("mypy is not installed for %s (Debian: python3-mypy): skipped" % sys.executable)
        return SKIP
    if argv[1:] == ["stubtest"]:
        return stubtest()
    if len(argv) == 3 and argv[1] == "examples":
        return examples(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
