"""Opening, selecting, closing, and what failures give."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

import vorn
from conftest import EXAMPLE, FIXTURES, PAIRS


def test_snapshots_with_blocks_and_configs():
    with vorn.open(EXAMPLE) as design:
        got = [(s.name, s.blocks, s.configs) for s in design.snapshots]
        assert design.snapshot("Rev B").blocks == ["TOP"]
        assert design.snapshot("Rev C") is None
    assert got == [("Rev A", ["TOP", "IO"], ["Default", "Alternate"]), ("Rev B", ["TOP"], ["Default", "Legacy"])]


def test_project_file_opens_and_lists_configs():
    project = os.environ.get("VORN_EXAMPLE_PROJECT")
    if not project:
        pytest.skip("no built project file")
    with vorn.open(project) as design:
        assert [s.configs for s in design.snapshots][0] == ["Default", "Alternate"]
        design.select("Rev B", "Legacy")
        assert [n.name for n in design.enets] != []


def test_path_like_is_accepted():
    with vorn.open(pathlib.Path(PAIRS)) as design:
        assert design.path == PAIRS


@pytest.mark.parametrize("snapshot, config, message", [
    ("Rev A", "Default", None),
    ("Rev B", "Legacy", None),
    ("Rev Z", "Default", "no snapshot 'Rev Z'; the snapshots are 'Rev A', 'Rev B'"),
    ("", "", "no snapshot ''; the snapshots are 'Rev A', 'Rev B'"),
    ("Rev A", "Legacy", "snapshot 'Rev A' has no configuration 'Legacy'; its configurations are 'Default', 'Alternate'"),
    ("Rev B", "default", "snapshot 'Rev B' has no configuration 'default'; its configurations are 'Default', 'Legacy'"),
])
def test_select(snapshot, config, message):
    with vorn.open(EXAMPLE) as design:
        if message is None:
            assert design.select(snapshot, config) is None
            assert next(design.enets) is not None
            return
        design.select("Rev B", "Legacy")
        with pytest.raises(vorn.NotFoundError) as raised:
            design.select(snapshot, config)
        assert str(raised.value) == message
        assert isinstance(raised.value, LookupError)
        # The selection stays as it was.
        assert [n.name for n in design.enets] == ["N1"]


def test_select_in_a_design_without_snapshots():
    with vorn.open(os.path.join(FIXTURES, "no_snapshots.json")) as design:
        assert design.snapshots == []
        with pytest.raises(vorn.NotFoundError, match="^no snapshot 'S': the design has no snapshots$"):
            design.select("S", "C")


def test_queries_before_select_give_none():
    with vorn.open(EXAMPLE) as design:
        for name in ("components", "enets", "pnets", "dif_pairs", "layers", "classes", "noise_rules", "const_vars"):
            assert getattr(design, name) is None, name
        assert design.find_enet("DQ0") is None
        assert design.find_layer("TOP") is None
        assert design.rule("(Default)") is None
        assert design.constraint("DSN_MAXENETS") is None


def test_a_new_selection_reads_its_own_configuration(example):
    assert len(list(example.enets)) == 15
    example.select("Rev B", "Legacy")
    assert len(list(example.enets)) == 1


@pytest.mark.parametrize("path, error", [
    ("", ValueError),
    ("a\0b", ValueError),
    (3, TypeError),
    (None, TypeError),
])
def test_open_argument_errors(path, error):
    with pytest.raises(error):
        vorn.open(path)


def write(path, content):
    path.write_bytes(content)
    return str(path)


@pytest.mark.parametrize("make, error, reason", [
    (lambda d: str(d / "missing" / "board.json"), FileNotFoundError, "^no such design: {path}$"),
    (lambda d: os.path.join(FIXTURES, "malformed_member.json"), OSError,
     "^{path}: snapshots\\[0\\].configs\\[0\\].pnets\\[0\\].enet: no electrical net \"CLK\"$"),
    (lambda d: write(d / "corrupt.db", bytes(range(256)) * 8), OSError,
     "^{path}: neither a design description nor a design database$"),
    (lambda d: write(d / "cut.json", b'{"halvex": 1, "snapshots": ['), OSError, "^{path}: invalid JSON at line 1"),
    (lambda d: str(d), OSError, "^{path}: no design.db or design.json in this directory$"),
    (lambda d: write(d / "other.prj", b"SECTION Other\nKEY X y\nENDSECTION\n"), OSError,
     '^cannot open {path}: no section "Halvex"$'),
    (lambda d: write(d / "nowhere.prj", b"SECTION Halvex\nKEY HalvexDir ./nowhere\nENDSECTION\n"), OSError,
     "^cannot open {path}: the directory it names, .*nowhere.*, is not there$"),
], ids=["missing path", "malformed member", "corrupt file", "cut description", "empty directory",
        "project without the section", "project naming nothing there"])
def test_open_failures_give_the_reason(tmp_path, make, error, reason):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        vorn.open(path)
    assert type(raised.value) is error
    assert re.search(reason.format(path=re.escape(path)), str(raised.value)), str(raised.value)


@pytest.mark.parametrize("call", [
    lambda d: d.find_enet(None),
    lambda d: d.find_layer(b"TOP"),
    lambda d: d.select("Rev A"),
    lambda d: d.constraint(1),
], ids=["find_enet None", "find_layer bytes", "select one argument", "constraint int"])
def test_wrong_argument_types(example, call):
    with pytest.raises(TypeError):
        call(example)


@pytest.mark.parametrize("call", [
    lambda d: d.find_enet("DQ0\0x"),
    lambda d: d.select("Rev A\0", "Default"),
    lambda d: next(d.enets).constraint("IMPEDANCE\0"),
    lambda d: next(d.components).find_pin("1\0"),
], ids=["find_enet", "select", "constraint", "find_pin"])
def test_nul_in_text_is_a_value_error(example, call):
    with pytest.raises(ValueError):
        call(example)


def test_context_manager_closes_even_on_error():
    with pytest.raises(KeyError):
        with vorn.open(EXAMPLE) as design:
            raise KeyError("x")
    assert design.closed
    with pytest.raises(vorn.ClosedError):
        design.snapshots


def test_close_twice_and_design_calls_after_close():
    design = vorn.open(EXAMPLE)
    design.select("Rev A", "Default")
    design.close()
    design.close()
    assert design.closed
    for call in (lambda: design.enets, lambda: design.select("Rev A", "Default"), lambda: design.find_enet("DQ0"),
                 lambda: design.constraint("DSN_MAXENETS")):
        with pytest.raises(vorn.ClosedError):
            call()


def test_library_override_by_environment(tmp_path):
    """VORN_LIBRARY wins over the library beside the module, and a bad one is reported."""
    script = "import vorn\ntry:\n    vorn.open(%r)\nexcept OSError as e:\n    print('OSError', e)\n" % EXAMPLE
    env = dict(os.environ, VORN_LIBRARY=str(tmp_path / "missing.so"))
    out = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True).stdout
    assert out.startswith("OSError") and "missing.so" in out
    env["VORN_LIBRARY"] = vorn.library_path()
    script = "import vorn\nprint(vorn.library_path())\n"
    out = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True).stdout
    assert out.strip() == vorn.library_path()


def test_library_found_beside_the_module():
    assert os.path.dirname(vorn.library_path()) == os.path.dirname(vorn.__file__)


def test_path_with_bytes_that_are_not_utf8(tmp_path):
    raw = os.path.join(os.fsencode(str(tmp_path)), b"board-\xff.json")
    with open(PAIRS, "rb") as src, open(raw, "wb") as dst:
        dst.write(src.read())
    for path in (raw, os.fsdecode(raw)):
        with vorn.open(path) as design:
            assert design.path == os.fsdecode(raw)
            design.select("S", "C")
            assert design.snapshots[0].configs == ["C"]
