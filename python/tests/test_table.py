"""Design.table: rows as dicts, the filters, the errors, and the same rows as
the vorn command's, whose CSV Python's csv module reads back."""
import csv
import io
import json
import os
import re
import subprocess

import pytest

import vorn
from conftest import FIXTURES

TABLE = os.path.join(FIXTURES, "table.json")
BUILD = os.environ.get("VORN_BUILD_DIR", "")
VORN = os.path.join(BUILD, "bin", "vorn")


@pytest.fixture
def design():
    with vorn.open(TABLE) as d:
        d.select("S", "Awkward")
        yield d


def test_rows_are_dicts_of_the_columns_in_order(design):
    rows = list(design.table("nets", columns=["name", "IMPEDANCE", "pnets", "in_dif_pair"]))
    assert [list(r) for r in rows] == [["name", "IMPEDANCE", "pnets", "in_dif_pair"]] * 4
    assert rows[0] == {"name": "CLK", "IMPEDANCE": "50", "pnets": ["P_CLK"], "in_dif_pair": True}
    assert rows[2] == {"name": "VCC", "IMPEDANCE": None, "pnets": ["P_VCC"], "in_dif_pair": False}
    layers = list(design.table("layers"))
    assert list(layers[0]) == ["name", "number", "conductor", "plane", "thickness", "dielectric_constant"]
    assert layers[0]["number"] == 1 and layers[0]["thickness"] == pytest.approx(35e-6)


@pytest.mark.parametrize(
    "where, names",
    [
        ({"IMPEDANCE": "50"}, ["CLK", "CLK_N"]),
        ({"IMPEDANCE": ""}, ["VCC"]),
        ({"name": re.compile("_N$")}, ["CLK_N"]),
        ({"class": re.compile("^Fast"), "name": re.compile("K$")}, ["CLK"]),
        ({"dif_pair": "DP_CLK", "IMPEDANCE": "90"}, []),
    ],
)
def test_where(design, where, names):
    assert [r["name"] for r in design.table("nets", columns=["name"], where=where)] == names


@pytest.mark.parametrize(
    "kind, columns, where, error, message",
    [
        ("net", None, None, ValueError, r"unknown kind \"net\" \(did you mean nets\?\)"),
        ("nets", ["nmae"], None, ValueError, r"unknown column \"nmae\" for nets \(did you mean name\?\)"),
        ("nets", None, {"IMPEDENCE": "50"}, ValueError, r"did you mean IMPEDANCE\?"),
        ("components", ["pins"], None, ValueError, "holds objects"),
        ("nets", "name", None, TypeError, "list of names"),
        ("nets", None, {"name": 5}, TypeError, "re.Pattern"),
    ],
)
def test_errors(design, kind, columns, where, error, message):
    with pytest.raises(error, match=message):
        design.table(kind, columns=columns, where=where)


def test_needs_a_selection_and_an_open_design():
    with vorn.open(TABLE) as d:
        with pytest.raises(RuntimeError, match="select"):
            d.table("nets")
        d.select("S", "Awkward")
        rows = d.table("components")
        next(rows)
        d.select("S", "Awkward")
        with pytest.raises(RuntimeError, match="selection changed"):
            next(rows)
        rows = d.table("components")
        next(rows)
    with pytest.raises(vorn.ClosedError):
        next(rows)


needs_command = pytest.mark.skipif(not os.path.exists(VORN), reason="the vorn command is not built here")


@needs_command
@pytest.mark.parametrize("kind", ["components", "pins", "nets", "pairs", "classes", "layers", "rules"])
def test_the_same_rows_as_the_command(design, kind):
    out = subprocess.run([VORN, "table", TABLE, kind, "--format", "json"], capture_output=True, check=True).stdout
    assert json.loads(out) == list(design.table(kind))


@needs_command
def test_csv_reads_back_in_python(design):
    columns = ["name", "VALUE", "NOTE", "MY_KEY"]
    out = subprocess.run([VORN, "table", TABLE, "components", "--columns", ",".join(columns)],
                         capture_output=True, check=True).stdout
    assert out.endswith(b"\r\n")
    records = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
    assert records[0] == columns
    expected = [[r[c] or "" for c in columns] for r in design.table("components", columns=columns)]
    assert records[1:] == expected
    names = [r[0] for r in records[1:]]
    assert names == ["R1", "C,2", 'U"3"', "Ωmega-Ä", "J\r4"]
    assert records[3][1] == "line one\nline two"
