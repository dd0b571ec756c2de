#!/usr/bin/env python3
"""Runs every command line that README.md, docs/*.md and python/README.md show.

Which lines are read: the lines of indented code blocks (four spaces or more,
after a blank line, outside a fenced block) and of fenced blocks marked sh,
shell, bash or console (a leading "$ " dropped). A line indented deeper than
its block's first line continues the line above it.

Which of those are command lines: those whose first word, after any
NAME=value assignments, is `vorn`, one of cmake, ctest, c++, sudo, xvfb-run,
or a relative path (`build/default/bin/vorn`, `./run`, `fuzz/run.sh`). Other
lines (output shown, file contents) are not commands.

How a command line is taken:
- A synopsis is shown, not run: a line holding `[`, `...` or one of the
  placeholder words in PLACEHOLDERS (`vorn get PATH KIND NAME`). The long
  options a synopsis of `vorn SUB` names must be ones `vorn help SUB` lists,
  and each option it lists must be named by a synopsis of SUB or, failing
  that, somewhere in the docs' text (an option kept only for older scripts is
  told of there, not in the synopsis).
- Skipped, and counted: lines that build or run the tests (./run, cmake,
  ctest, xvfb-run, c++, any */run.sh: the suite does that itself, and would
  run this test again), lines that need root (sudo), and lines that use
  KiCad's demo boards (/usr/share/kicad/demos) when no copy of them is here.
- Every other line is run with sh from the source root, with these words
  replaced: a leading `vorn` and `build/default/` by the build under test
  (BUILD/ too, the docs' name for it), /usr/share/kicad/demos/ by the copy of
  the demos the tests fetched (or VORN_KICAD_DEMOS), and /tmp/ by a fresh
  directory for each doc, so parallel runs do not meet and a doc's own lines
  see each other's files. A line that names a /tmp path a skipped line names
  is skipped with it.
- The exit code must be 0, or N where the line ends with the comment
  `# exits N` (`vorn diff` exits 1 when something differs).

Usage: docs_commands.py SOURCE_DIR BUILD_DIR KICAD_DEMOS_DIR
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

DOCS = ["README.md", "docs/*.md", "python/README.md"]
PLACEHOLDERS = ["PATH", "DIR", "INPUT", "KIND", "NAME", "KEY", "LEFT", "RIGHT", "OTHER", "COMMAND",
                "FILE", "TEXT", "PREFIX", "DESCRIPTION", "BOARD", "SECONDS", "TARGET", "DESIGN"]
PROGRAMS = {"vorn", "cmake", "ctest", "c++", "sudo", "xvfb-run"}
BUILDS = {"./run", "cmake", "ctest", "xvfb-run", "c++"}
DEMOS = "/usr/share/kicad/demos/"
TIMEOUT = 600

placeholder_re = re.compile(r"(?<![\w$])(?:%s)(?!\w)" % "|".join(PLACEHOLDERS))
exits_re = re.compile(r"#\s*exits\s+(\d+)\s*$")
assignment_re = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")
relative_path_re = re.compile(r"^(?:\./|[\w.-]+/)[\w./-]*\w$")


def doc_files(source):
    out = []
    for pattern in DOCS:
        if "*" in pattern:
            folder = os.path.join(source, os.path.dirname(pattern))
            out += sorted(os.path.join(os.path.dirname(pattern), f) for f in os.listdir(folder) if f.endswith(".md"))
        else:
            out.append(pattern)
    return out


def code_lines(text):
    """(line number, line) of each code line: indented blocks and shell fences.
    A line indented deeper than its block's first line continues the one
    before it (the second line of a long synopsis)."""
    out = []
    fence = None  # None outside a fence, else whether the fence is a shell one
    previous_blank = True
    block_indent = None  # the indent of the indented block's first line, None outside one
    for number, line in enumerate(text.expandtabs(4).splitlines(), 1):
        stripped = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        if stripped.startswith("```"):
            if fence is None:
                fence = stripped[3:].strip().lower() in ("sh", "shell", "bash", "console")
            else:
                fence = None
            previous_blank = False
            block_indent = None
            continue
        if fence is not None:
            if fence:
                out.append((number, re.sub(r"^\$ ", "", stripped)))
            continue
        if stripped and indent >= 4 and (previous_blank or block_indent is not None):
            if block_indent is None:
                block_indent = indent
            if indent > block_indent and out and out[-1][0] == number - 1:
                out[-1] = (number, out[-1][1] + " " + stripped)
            else:
                out.append((number, stripped))
        elif stripped:
            block_indent = None
        previous_blank = not stripped
    return out


def first_program(line):
    try:
        words = shlex.split(line, comments=True)
    except ValueError:
        return None
    while words and assignment_re.match(words[0]):
        words.pop(0)
    if not words:
        return None
    word = words[0]
    if word in PROGRAMS or relative_path_re.match(word):
        return word
    return None


def help_options(vorn, sub):
    """The long options `vorn help SUB` lists, or None when SUB is not a command."""
    done = subprocess.run([vorn, sub, "--help"], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", done.stdout)) - {"--help"}


def check_synopsis(vorn, where, program, line, documented, failures):
    """A synopsis of `vorn SUB` names only options SUB has; notes what it names."""
    words = line.split()
    if program != "vorn" or len(words) < 2 or words[1].startswith("-"):
        return
    known = help_options(vorn, words[1])
    named = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", line))
    if known is None:
        failures.append("%s: vorn has no command %s: %s" % (where, words[1], line))
        return
    documented.setdefault(words[1], set()).update(named)
    for option in sorted(named - known):
        failures.append("%s: vorn %s has no option %s: %s" % (where, words[1], option, line))


def main():
    if len(sys.argv) != 4:
        print("usage: docs_commands.py SOURCE_DIR BUILD_DIR KICAD_DEMOS_DIR", file=sys.stderr)
        return 2
    source, build, demos = (os.path.abspath(a) for a in sys.argv[1:])
    demos = os.environ.get("VORN_KICAD_DEMOS") or demos
    have_demos = os.path.isfile(os.path.join(demos, "video", "video.kicad_pcb"))
    vorn = os.path.join(build, "bin", "vorn")
    failures = []
    ran = synopses = 0
    skipped = {}
    documented = {}  # subcommand -> options the synopses name
    told = set()  # every option the docs name anywhere
    scratch = tempfile.mkdtemp(prefix="vorn_docs.")
    try:
        for doc in doc_files(source):
            with open(os.path.join(source, doc), encoding="utf-8") as f:
                text = f.read()
            lines = code_lines(text)
            told |= set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))
            tmp = os.path.join(scratch, re.sub(r"\W", "_", doc))
            os.makedirs(tmp)
            unmade = set()  # the /tmp paths of the doc's skipped lines
            for number, line in lines:
                program = first_program(line)
                if program is None:
                    continue
                where = "%s:%d" % (doc, number)
                if "[" in line or "..." in line or placeholder_re.search(line):
                    for part in re.split(r",\s+(?=vorn\s)", line):
                        synopses += 1
                        check_synopsis(vorn, where, program, part, documented, failures)
                    continue
                reason = None
                tmp_words = set(re.findall(r"(?<![\w/$.])/tmp/[^\s'\"]+", line))
                if program == "sudo":
                    reason = "needs root"
                elif program in BUILDS or program.endswith("run.sh"):
                    reason = "builds or runs the tests"
                elif DEMOS in line and not have_demos:
                    reason = "no kicad-demos in " + demos
                elif tmp_words & unmade:
                    reason = "uses what a skipped line makes"
                if reason:
                    unmade |= tmp_words
                    skipped[reason] = skipped.get(reason, 0) + 1
                    print("skip %s (%s): %s" % (where, reason, line))
                    continue
                match = exits_re.search(line)
                want = int(match.group(1)) if match else 0
                command = line
                command = re.sub(r"^((?:[A-Za-z_]\w*=\S*\s+)*)vorn(?=\s)", lambda m: m.group(1) + vorn, command)
                command = re.sub(r"(?<![\w/$.])(?:build/default|BUILD)/", build + "/", command)
                command = command.replace(DEMOS, demos.rstrip("/") + "/")
                command = re.sub(r"(?<![\w/$.])/tmp/", tmp + "/", command)
                ran += 1
                try:
                    done = subprocess.run(["sh", "-c", command], cwd=source, capture_output=True, text=True,
                                          errors="replace", timeout=TIMEOUT)
                    rc = done.returncode
                    detail = done.stderr.strip()
                except subprocess.TimeoutExpired:
                    rc, detail = None, "no end within %d s" % TIMEOUT
                if rc == want:
                    print("ok   %s: %s" % (where, line))
                else:
                    failures.append("%s: exit %s, documented %d: %s\n    ran: %s%s" % (
                        where, rc, want, line, command, "\n    " + detail.replace("\n", "\n    ") if detail else ""))
        for sub, named in sorted(documented.items()):
            for option in sorted(help_options(vorn, sub) - named - told):
                failures.append("the docs do not name %s, which vorn help %s lists" % (option, sub))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for failure in failures:
        print("FAIL " + failure)
    print("%d command lines run, %d synopses checked, %d skipped%s" % (
        ran, synopses, sum(skipped.values()),
        "".join("; %d %s" % (n, reason) for reason, n in sorted(skipped.items()))))
    if ran == 0:
        print("FAIL no command line found: the rules above no longer match the docs")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
