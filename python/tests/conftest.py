"""Paths of the designs the tests read, from the environment CTest sets."""
import json
import os

import pytest

import vorn

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.environ.get("VORN_EXAMPLE", os.path.join(HERE, "..", "..", "examples", "example.json"))
PAIRS = os.path.join(HERE, "fixtures", "pairs.json")
FIXTURES = os.environ.get("VORN_FIXTURES", os.path.join(HERE, "..", "..", "tests", "fixtures"))


def described(path, snapshot=0, config=0):
    """The description file's own record of one configuration, for comparison."""
    with open(path, encoding="utf-8") as f:
        return json.load(f)["snapshots"][snapshot]["configs"][config]


@pytest.fixture
def example():
    """The bundled example, Rev A / Default selected."""
    with vorn.open(EXAMPLE) as design:
        design.select("Rev A", "Default")
        yield design


@pytest.fixture
def pairs():
    with vorn.open(PAIRS) as design:
        design.select("S", "C")
        yield design
