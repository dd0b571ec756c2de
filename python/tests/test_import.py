"""vorn.import_design: each input kind the library imports, read back through
vorn.open, and the failures that must leave the output as it was."""
import os
import shutil

import pytest

import vorn
from conftest import EXAMPLE, HERE

ROOT = os.path.join(HERE, "..", "..")
KICAD = os.path.join(ROOT, "tests", "kicad", "fixtures", "kicad8", "kicad8.kicad_pcb")
IPC = os.path.join(ROOT, "tests", "ipc2581", "fixtures", "small.xml")


def first_config(design):
    snap = design.snapshots[0]
    design.select(snap.name, snap.configs[0])
    return snap.name


# input, snapshot written, a warning expected (substring; None for no warnings)
KINDS = [
    ("description", EXAMPLE, "Rev A", None),
    ("kicad", KICAD, "kicad8", "the stackup's layers add up to"),
    ("ipc2581", IPC, "small", 'names no component "R9"'),
]


@pytest.mark.parametrize("name,source,snapshot,warning", KINDS, ids=[k[0] for k in KINDS])
def test_imports_each_kind(tmp_path, name, source, snapshot, warning):
    out = tmp_path / "db"
    summary = vorn.import_design(source, out)
    assert summary.output == str(out / "design.db")
    assert (out / "design.db").is_file() and (out / "design.vimg").is_file()
    if warning is None:
        assert summary.warnings == []
    else:
        assert any(warning in w for w in summary.warnings), summary.warnings
    with vorn.open(out) as design:
        assert first_config(design) == snapshot
        components = list(design.components or ())
        nets = list(design.enets or ())
        layers = list(design.layers or ())
        if name != "description":  # one configuration: the counts are its own
            assert (summary.components, summary.nets, summary.layers) == (len(components), len(nets), len(layers))
        assert summary.components >= len(components) > 0 and summary.pins > 0
    assert "warnings>" in repr(summary) and str(out) in repr(summary)


def test_ipc2581_read_back(tmp_path):
    vorn.import_design(IPC, tmp_path / "db")
    with vorn.open(tmp_path / "db") as design:
        first_config(design)
        net = design.find_enet("N")
        assert net is not None and net.constraint("IMPEDANCE").double == 50
        assert sorted(c.name for c in design.components or ()) == ["R1", "R2"]


def test_recognised_by_content(tmp_path):
    # An IPC-2581 file and a description under names that say nothing.
    shutil.copy(IPC, tmp_path / "board.dat")
    shutil.copy(EXAMPLE, tmp_path / "design.txt")
    assert vorn.import_design(str(tmp_path / "board.dat"), str(tmp_path / "a")).components == 2
    assert vorn.import_design(os.fsencode(tmp_path / "design.txt"), tmp_path / "b").components > 2


def test_force_replaces_and_its_absence_keeps(tmp_path):
    out = tmp_path / "db"
    vorn.import_design(IPC, out)
    with pytest.raises(OSError, match=r"design\.db: already exists \(pass force=True to replace it\)"):
        vorn.import_design(EXAMPLE, out)
    with vorn.open(out) as design:
        assert first_config(design) == "small"
    assert vorn.import_design(EXAMPLE, out, force=True).components > 2
    with vorn.open(out) as design:
        assert first_config(design) == "Rev A"


BAD = [
    ("missing file", None, "missing.json", FileNotFoundError, "missing.json: no such file"),
    ("truncated description", '{"halvex": 1, "snapshots": [', "d.json", OSError, "d.json: invalid JSON at line 1"),
    ("truncated board", '(kicad_pcb (version 20221018)\n  (net 0 ""\n', "b.kicad_pcb", OSError,
     "b.kicad_pcb:2:3: this list is not closed"),
    ("XML of another kind", '<?xml version="1.0"?>\n<board/>\n', "b.xml", OSError,
     "not an IPC-2581 file: the root element is <board>"),
    ("KiCad project", '{"board": {}, "meta": {"version": 1}}', "b.kicad_pro", OSError,
     "b.kicad_pro: a KiCad project: import the .kicad_pcb beside it"),
    ("unknown text", "hello\n", "notes.txt", OSError, "notes.txt: neither a design description"),
]


@pytest.mark.parametrize("name,text,file,error,message", BAD, ids=[b[0] for b in BAD])
def test_bad_input_writes_nothing(tmp_path, name, text, file, error, message):
    source = tmp_path / file
    if text is not None:
        source.write_text(text, encoding="utf-8")
    out = tmp_path / "out"
    with pytest.raises(error) as raised:
        vorn.import_design(source, out)
    assert message in str(raised.value)
    assert not (out / "design.db").exists()


def test_directory_and_database_are_refused(tmp_path):
    with pytest.raises(OSError, match="a directory; import a description"):
        vorn.import_design(tmp_path, tmp_path / "out")
    vorn.import_design(IPC, tmp_path / "db")
    with pytest.raises(OSError, match="already a design database"):
        vorn.import_design(tmp_path / "db", tmp_path / "out")


@pytest.mark.parametrize("path,output", [("", "out"), (IPC, ""), ("a\0b", "out")])
def test_unusable_arguments(tmp_path, path, output):
    with pytest.raises(ValueError):
        vorn.import_design(path, output)
