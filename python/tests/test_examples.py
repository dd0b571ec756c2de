"""The README's examples, run as written."""
import csv
import io
import os
import re
import subprocess
import sys

import pytest

from conftest import EXAMPLE, FIXTURES, PAIRS

README = os.environ.get("VORN_README", os.path.join(os.path.dirname(__file__), "..", "README.md"))


def examples():
    with open(README, encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), re.S)


def run(code, path, *more):
    done = subprocess.run([sys.executable, "-c", code, path, *more], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_there_are_five():
    assert len(examples()) == 5


@pytest.mark.parametrize("path, expected", [
    (EXAMPLE, {"DQ0 40 ohm", "DQ1 -", "A0 40 ohm", "USB_DP 45 ohm", "GND 50 ohm"}),
    (PAIRS, {"N1 50 ohm", "N2 50 ohm", "N3 55 ohm", "N4 45 ohm"}),
])
def test_impedance_of_every_net(path, expected):
    lines = run(examples()[0], path).splitlines()
    assert expected <= set(lines)
    assert len(lines) == (15 if path == EXAMPLE else 4)


@pytest.mark.parametrize("path, expected", [
    (EXAMPLE, ""),
    (PAIRS, "MIXED: N1 in A, N2 in B\n"),
])
def test_pairs_across_classes(path, expected):
    assert run(examples()[1], path) == expected


@pytest.mark.parametrize("path, expected", [
    (PAIRS, [["component", "discrete type", "value"], ["R1", "resistor", "4700"], ["C1", "capacitor", "1e-07"],
             ["U1", "IC", "0"], ["J1", "connector", "0"]]),
])
def test_component_csv(path, expected):
    assert list(csv.reader(io.StringIO(run(examples()[2], path)))) == expected


def test_component_csv_on_the_example():
    rows = list(csv.reader(io.StringIO(run(examples()[2], EXAMPLE))))
    assert len(rows) == 16 and ["R1", "resistor", "4700"] in rows and ["D1", "diode", "0"] in rows


def test_table_of_a_class():
    assert run(examples()[3], EXAMPLE) == "DQ0 40\nDQ1 -\nA0 -\n"


def test_failing_findings():
    faulty = os.path.join(FIXTURES, "check", "faulty.json")
    lines = run(examples()[4], faulty, os.path.join(FIXTURES, "check", "rules.toml")).splitlines()
    assert "error via.min-drill (Default): class \"(Default)\": VIA_DRILL is 150 \u00b5m, under the minimum 200 \u00b5m" in lines
    assert all(line.startswith("error ") for line in lines) and len(lines) > 5
