"""effective(): the values that apply to a net, a layer or a rule, with their
sources, as vorn get --effective gives them."""
import os

import pytest

import vorn
from conftest import FIXTURES

EFFECTIVE = os.path.join(FIXTURES, "effective.json")


@pytest.fixture
def design():
    with vorn.open(EFFECTIVE) as d:
        d.select("S", "C")
        yield d


def value(values, key, layer=None):
    found = [v for v in values if v["key"] == key and v["layer"] == layer]
    assert len(found) <= 1, key
    return found[0] if found else None


@pytest.mark.parametrize(
    "net, key, layer, source, want, overridden",
    [
        ("OWN", "MAX_DELAY", None, "own", "250", ["class rule DDR"]),
        ("OWN", "MIN_DELAY", None, "class rule DDR", "200", ["default rule"]),
        ("BYCLASS", "MAX_DELAY", None, "class rule DDR", "400", []),
        ("BYDEFAULT", "MIN_DELAY", None, "default rule", "100", []),
        ("DANGLING", "MIN_DELAY", None, "default rule", "100", []),
        ("BYCLASS", "TYP_TRACE_WIDTH", "TOP", "layer rule DDR / TOP", 100000.0,
         ["layer rule (Default) / TOP", "fixed default"]),
        ("BYDEFAULT", "TYP_TRACE_WIDTH", "BOT", "fixed default", 1.0, []),
        ("BYDEFAULT", "ROUTE", "BOT", "fixed default", True, []),
    ],
)
def test_net_values_by_source(design, net, key, layer, source, want, overridden):
    v = value(design.find_enet(net).effective(), key, layer)
    assert v is not None
    assert (v["source"], v["value"], [o["source"] for o in v["overridden"]]) == (source, want, overridden)


def test_overridden_values_and_keys_no_source_has(design):
    v = value(design.find_enet("OWN").effective(), "MAX_DELAY")
    assert v["overridden"] == [{"source": "class rule DDR", "value": "400"}]
    # The default rule has no MAX_DELAY: a net it alone applies to has none.
    assert value(design.find_enet("BYDEFAULT").effective(), "MAX_DELAY") is None


def test_layers_pnets_and_rules(design):
    bot = design.find_layer("BOT").effective()
    # A stored HEIGHT of 0 is refused: the getter's default applies.
    assert value(bot, "HEIGHT")["source"] == "fixed default"
    assert value(bot, "HEIGHT")["overridden"] == [{"source": "own", "value": 0.0}]
    assert value(design.find_layer("DIEL").effective(), "DIELCONST")["value"] == pytest.approx(4.3)
    pnet = next(iter(design.pnets))
    assert value(pnet.effective(), "SUPPLY_VOLTAGE")["source"] == "fixed default"
    rule = design.rule("(Default)")
    assert value(rule.effective(), "TYP_IMPEDANCE", "BOT")["value"] == 1.0


def test_closed_design_raises():
    with vorn.open(EFFECTIVE) as d:
        d.select("S", "C")
        net = d.find_enet("OWN")
    with pytest.raises(vorn.ClosedError):
        net.effective()
