"""Every kind of object and its readings, on the example and the fixture."""
import os
import time

import pytest

import vorn
from conftest import EXAMPLE, FIXTURES, described


def one(iterable, name):
    found = [x for x in iterable if x.name == name]
    assert len(found) == 1, name
    return found[0]


def test_iteration_follows_the_design_order(example):
    config = described(EXAMPLE)
    assert [n.name for n in example.enets] == [n["name"] for n in config["enets"]]
    assert [c.name for c in example.components] == [c["name"] for c in config["components"]]
    assert [p.name for p in example.pnets] == [p["name"] for p in config["pnets"]]
    assert [p.name for p in example.dif_pairs] == [p["name"] for p in config["diff_pairs"]]
    assert [l.name for l in example.layers] == [l["name"] for l in config["design"]["layers"]]
    assert [c.name for c in example.classes] == [c["name"] for c in config["design"]["constraint_classes"]]
    assert [v.name for v in example.const_vars] == [v["name"] for v in config["design"]["const_vars"]]


def test_elements_stay_valid_after_their_iterator_moves_on(example):
    """Kept elements read as they did while current: clones and borrowed ones alike."""
    for kind, read in [
        ("enets", lambda n: (n.name, n.class_name, [p.name for p in n.pnets])),
        ("components", lambda c: (c.name, c.pin_count, [p.name for p in c.pins])),
        ("pnets", lambda p: (p.name, [x.name for x in p.all_pins])),
        ("layers", lambda l: (l.name, l.thickness, l.number)),
        ("dif_pairs", lambda p: (p.name, p.first_net.name, p.constraint("DP_IMPEDANCE").double)),
        ("classes", lambda c: (c.full_name, [k.name for k in c.children])),
        ("noise_rules", lambda r: (r.from_object, r.to_object)),
        ("const_vars", lambda v: (v.name, v.value)),
    ]:
        live = [read(x) for x in getattr(example, kind)]
        kept = list(getattr(example, kind))
        assert [read(x) for x in kept] == live, kind
        assert [read(x) for x in reversed(kept)] == live[::-1], kind


def test_inner_iterators_outlive_their_parent_step(example):
    nets = list(example.enets)
    inner = [n.pin_pairs for n in nets]
    assert [[p.name for p in it] for it in inner][:2] == [["U1.1:U2.1"], ["U1.2:U2.2"]]
    children = [c.children for c in example.classes]
    assert [[c.full_name for c in it] for it in children] == [["DDR/DQ", "DDR/ADDR"], []]


def test_components(example):
    u1, r1, c4, d1, j1 = (example_component(example, n) for n in ("U1", "R1", "C4", "D1", "J1"))
    assert (r1.discrete_type, c4.discrete_type, d1.discrete_type, j1.discrete_type, u1.discrete_type) == (2, 3, 6, 5, 1)
    assert r1.value == pytest.approx(4700.0)
    assert c4.value == pytest.approx(22e-12)
    assert r1.part_model == "RES_0603" and u1.part_model == "MCU100_IBIS" and u1.part_tech == "CMOS33"
    assert r1.part_number_type == 2
    assert u1.pin_count == 16 and len(list(u1.pins)) == 16
    assert u1.index > 0 and u1.display_name == "U1"
    pin = u1.find_pin("4")
    assert pin.name == "4" and pin.component.name == "U1"
    assert u1.find_pin("99") is None and u1.find_pin("") is None
    assert u1.constraint("PART_TECH").text == "CMOS33"


def example_component(design, name):
    return one(design.components, name)


def test_pins_and_physical_nets(example):
    dq0 = one(example.pnets, "DQ0_U1")
    assert [p.name for p in dq0.pins] == ["1", "1"]
    assert [p.name for p in dq0.all_pins] == ["1", "1", "V3"]
    assert dq0.enet.name == "DQ0"
    assert dq0.net_class_rule.name == "DDR/DQ"
    assert dq0.constraint("MAX_VIAS").int == 2
    first = next(dq0.all_pins)
    assert first.is_component_pin and not first.is_special_pin
    assert first.pnet.name == "DQ0_U1" and first.component.name == "U1"
    assert first.constraint("IBIS_PINTYPE").text == "I/O"
    assert first.assign_pin_group == 0 and first.has_parent_pin is False and first.parent_pin is None
    via = list(dq0.all_pins)[2]
    assert via.is_special_pin and via.component is None
    clk = one(example.pnets, "CLK_P")
    special = [p for p in clk.all_pins if p.name == "VP1"][0]
    assert special.has_parent_pin and special.parent_pin.name == "4"


def test_from_tos(example):
    dq0 = one(example.pnets, "DQ0_U1")
    (ft,) = list(dq0.from_tos)
    assert (ft.name, ft.pin_from.name, ft.pin_to.name, ft.pnet.name) == ("U1.1-RN1.1", "1", "1", "DQ0_U1")
    assert ft.layer_name == "TOP" and ft.layer.name == "TOP"
    assert ft.trace_width == pytest.approx(110e-6) and ft.impedance == pytest.approx(40.0)
    bare = list(one(example.pnets, "A0").from_tos)[0]
    assert (bare.layer_name, bare.layer, bare.trace_width, bare.impedance) == ("", None, 0.0, 1.0)


def test_electrical_nets_pin_pairs_and_dif_pairs(example):
    dq0 = example.find_enet("DQ0")
    assert dq0.class_name == "DDR/DQ" and dq0.constraint_class.full_name == "DDR/DQ"
    assert [p.name for p in dq0.pnets] == ["DQ0_U1", "DQ0_U2"]
    (pp,) = list(dq0.pin_pairs)
    assert (pp.name, pp.first_pin.name, pp.second_pin.name, pp.enet.name) == ("U1.1:U2.1", "1", "1", "DQ0")
    assert pp.constraint("MAX_DELAY").text == "0.4ns"
    assert not dq0.in_dif_pair and dq0.dif_pair is None
    clk = example.find_enet("CLK_P")
    assert clk.in_dif_pair and clk.dif_pair.name == "CLK"
    assert dq0.net_class_rule.name == "DDR/DQ"
    assert example.find_enet("NOPE") is None and example.find_enet("") is None
    usb = one(example.dif_pairs, "USB")
    assert (usb.first_net.name, usb.second_net.name) == ("USB_DP", "USB_DN")


def test_constraint_values(example):
    impedance = example.find_enet("DQ0").constraint("IMPEDANCE")
    assert (impedance.name, impedance.text, impedance.double, impedance.values) == ("IMPEDANCE", "40", 40.0, [40.0])
    count = example.constraint("DSN_MAXENETS")
    assert (count.int, count.text) == (1000, "1000")
    assert "IMPEDANCE" in repr(impedance)


KINDS = pytest.mark.parametrize("get", [
    lambda d: d.find_enet("DQ0"),
    lambda d: next(d.components),
    lambda d: next(d.pnets),
    lambda d: next(d.dif_pairs),
    lambda d: d.find_layer("TOP"),
    lambda d: next(d.classes),
    lambda d: next(d.noise_rules),
    lambda d: d.rule("(Default)"),
    lambda d: next(d.rule("(Default)").layer_rules),
    lambda d: next(next(d.pnets).from_tos),
    lambda d: next(d.find_enet("DQ0").pin_pairs),
    lambda d: next(next(d.components).pins),
], ids=["enet", "component", "pnet", "dif_pair", "layer", "class", "noise_rule", "rule", "layer_rule", "from_to",
        "pin_pair", "pin"])


@KINDS
def test_missing_constraint_is_none(example, get):
    assert get(example).constraint("NO_SUCH_KEY") is None
    assert get(example).constraint("") is None


@KINDS
def test_own_constraints_agree_with_lookup(example, get):
    obj = get(example)
    listed = obj.constraints()
    assert listed, "nothing listed"
    for key, value in listed:
        assert obj.constraint(key).value == value, key


VALUES = os.path.join(os.path.dirname(__file__), "fixtures", "values.json")


def test_own_constraints_in_stored_order_by_value_type():
    with vorn.open(VALUES) as design:
        assert design.constraints() == []  # nothing selected
        design.select("S", "C")
        assert design.constraints() == [("LOCAL_B", "second"), ("LOCAL_A", 1)]
        r1, j1 = design.components
        assert r1.constraints() == [("VALUE", "4.7K"), ("Z_INT", -3), ("A_DOUBLE", 0.125), ("M_INTS", [1, 2, -7]),
                                    ("B_DOUBLES", [1.5, 2.5]), ("C_NONE", None), ("D_OTHER", "opaque")]
        assert j1.constraints() == []
        got = {key: (r1.constraint(key).value_type, type(value)) for key, value in r1.constraints()}
        assert got == {"VALUE": (3, str), "Z_INT": (1, int), "A_DOUBLE": (2, float), "M_INTS": (4, list),
                       "B_DOUBLES": (5, list), "C_NONE": (0, type(None)), "D_OTHER": (6, str)}
        assert [type(v) for v in r1.constraint("M_INTS").value] == [int, int, int]


def test_layers_and_rules(example):
    top, diel, gnd, mask = (example.find_layer(n) for n in ("TOP", "DIEL1", "GND", "SOLDERMASK_TOP"))
    assert (top.is_conductor, top.is_plane, top.is_dielectric, top.number, top.metallic_number) == (True, False, False, 1, 1)
    assert top.thickness == pytest.approx(35e-6) and top.trace_width == pytest.approx(127e-6)
    assert top.bulk_resistivity == pytest.approx(1.724e-8) and top.is_enabled
    assert diel.is_dielectric and diel.dielectric_constant == pytest.approx(4.2)
    assert gnd.is_plane and mask.is_plating_or_soldermask
    assert example.find_layer("NOPE") is None and example.find_layer("") is None
    rule = example.rule("(Default)")
    assert rule.constraint("MAX_VIAS").int == 6
    got = [(r.layer_name, r.layer_index, r.typ_trace_width, r.typ_impedance, r.is_routable, r.layer.name)
           for r in rule.layer_rules]
    assert got == [("TOP", 1, pytest.approx(127e-6), 50.0, True, "TOP"), ("BOTTOM", 7, pytest.approx(152.4e-6), 50.0, True, "BOTTOM")]
    assert example.rule("DDR/DQ").name == "DDR/DQ" and example.rule("NOPE") is None


def test_classes_noise_rules_and_variables(example):
    ddr = next(example.classes)
    assert ddr.parent is None and ddr.constraint("IMPEDANCE").double == 50.0
    dq = next(ddr.children)
    assert (dq.name, dq.full_name, dq.parent.name) == ("DQ", "DDR/DQ", "DDR")
    rules = [(r.is_net_to_net, r.is_class_to_class, r.from_object, r.to_object) for r in example.noise_rules]
    assert rules == [(True, False, "CLK_P", "DQ0"), (False, True, "CLOCKS", "DDR")]
    assert [(v.name, v.value, v.is_var_type0) for v in example.const_vars] == [("VMAX", "3.3", True),
                                                                              ("BOARD_CODE", "VB-100", False)]


def test_fixture_design(pairs):
    assert [(p.name, p.first_net.class_name, p.second_net.class_name) for p in pairs.dif_pairs] == [
        ("MIXED", "A", "B"), ("SAME", "A", "A")]
    assert [(c.name, c.discrete_type) for c in pairs.components] == [("R1", 2), ("C1", 3), ("U1", 1), ("J1", 5)]
    assert pairs.find_enet("N3").constraint("IMPEDANCE") is None
    assert pairs.find_enet("N3").net_class_rule.constraint("IMPEDANCE").double == 55.0


def test_every_kind_raises_closed_error_after_close():
    design = vorn.open(EXAMPLE)
    design.select("Rev A", "Default")
    net = design.find_enet("DQ0")
    kept = {
        "enet": (net, lambda x: x.name),
        "pnet": (next(net.pnets), lambda x: x.name),
        "pin": (next(next(net.pnets).pins), lambda x: x.component),
        "component": (next(design.components), lambda x: x.pins),
        "dif_pair": (next(design.dif_pairs), lambda x: x.first_net),
        "layer": (list(design.layers)[3], lambda x: x.thickness),
        "class": (next(design.classes), lambda x: x.children),
        "rule": (design.rule("(Default)"), lambda x: x.layer_rules),
        "constraint": (net.constraint("IMPEDANCE"), lambda x: x.text),
        "snapshot": (design.snapshots[0], lambda x: x.blocks),
        "iterator": (design.enets, next),
        "variable": (next(design.const_vars), lambda x: x.value),
    }
    design.close()
    for kind, (obj, use) in kept.items():
        with pytest.raises(vorn.ClosedError):
            use(obj)
        assert "closed" in repr(obj) or kind in ("snapshot", "iterator")


def test_borrowed_element_used_first_after_a_new_selection_says_so(example):
    layers = list(example.layers)
    example.select("Rev B", "Default")
    with pytest.raises(RuntimeError, match="selection changed"):
        layers[0].name
    assert layers[-1].name == "SOLDERMASK_BOTTOM"  # still where its iterator stands


@pytest.mark.parametrize("pnet, order_type, type1, volts", [
    ("P_CLK", 1, False, 3.3),
    ("P_CLK2", 2, False, 0.0),
    ("P_VCC", 0, True, 0.0),
    ("P_OT_TSHAPE", 3, False, 0.0),
    ("P_OT_HTREE", 4, False, 0.0),
    ("P_OT_TEXT_VOLT", 0, False, 5.0),
])
def test_physical_net_readings(pnet, order_type, type1, volts):
    with vorn.open(os.path.join(FIXTURES, "nets.json")) as design:
        design.select("S", "Nets")
        net = one(design.pnets, pnet)
        assert (net.order_type, net.is_net_type1, net.supply_voltage) == (order_type, type1, pytest.approx(volts))
        assert design.find_enet("VCC").first_pnet_type1 and not design.find_enet("CLK").first_pnet_type1


def test_pin_readings():
    with vorn.open(os.path.join(FIXTURES, "pins.json")) as design:
        design.select("S", "Pins")
        directions = [(p.name, p.direction, p.direction_text) for p in one(design.components, "DIR").pins]
        assert directions[:4] == [("T0", 0, ""), ("T1", 6, "i"), ("T2", 1, "o"), ("T3", 4, "bi")]
        assert [p.assign_pin_group for p in one(design.components, "GRP").pins][:3] == [0, 1, 2]
        shown = [(p.name, p.index, p.display_name) for p in one(design.components, "DSP").pins]
        assert shown[:2] == [("?", 40, "A1"), ("?", 42, "$42")]
        special = {p.name: p for p in one(design.pnets, "ALL").all_pins}
        assert [special[k].special_pin_kind for k in ("K1", "K2", "K4")] == [1, 2, 3]
        assert [p.name for p in special["ROOT"].pins] == ["CA", "CB", "CC", "ORPHAN"]


def test_snapshot_time_stamp_is_now():
    with vorn.open(EXAMPLE) as design:
        assert abs(design.snapshots[0].timestamp - time.time()) < 60
