"""Memory over repeated use, threads, and the stub's agreement with the module."""
import ast
import gc
import os
import threading

import vorn
from conftest import EXAMPLE


def walk(design):
    """Every object of the selection, kept until the design closes."""
    kept = []
    for net in design.enets:
        kept += [net, net.constraint("IMPEDANCE"), net.net_class_rule, net.dif_pair]
        for pnet in net.pnets:
            kept += [pnet] + list(pnet.all_pins) + list(pnet.from_tos)
        kept += list(net.pin_pairs)
    for kind in ("components", "dif_pairs", "layers", "classes", "noise_rules", "const_vars"):
        kept += list(getattr(design, kind))
    kept += [design.rule("(Default)"), design.find_layer("TOP"), design.snapshots]
    return kept


def resident_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def cycle():
    design = vorn.open(EXAMPLE)
    design.select("Rev A", "Default")
    kept = walk(design)
    design.close()
    return kept  # dropped after close: released by close, freed by Python


def test_memory_does_not_grow_over_open_walk_close_cycles():
    for _ in range(10):
        cycle()
    before = resident_kib()
    for _ in range(100):
        cycle()
    grown = resident_kib() - before
    # A cycle holds about 180 library objects: never releasing them grows
    # resident memory by about 1 MiB here; releasing them, by a few KiB.
    assert grown < 400, "resident memory grew by %d KiB over 100 cycles" % grown


def test_objects_outlive_their_design_object():
    """A design dropped without close() stays open while any object of it lives."""
    design = vorn.open(EXAMPLE)
    design.select("Rev A", "Default")
    net = design.find_enet("DQ0")
    value = net.constraint("IMPEDANCE")
    pnets = net.pnets
    layers = list(design.layers)  # no Clone: found again by a new walk when used
    del design
    gc.collect()
    assert (net.name, value.double) == ("DQ0", 40.0)
    assert [p.name for p in pnets] == ["DQ0_U1", "DQ0_U2"]
    assert [layer.name for layer in reversed(layers)][-3:] == ["TOP", "PLATING_TOP", "SOLDERMASK_TOP"]
    assert [p.enet.name for p in net.pnets] == ["DQ0", "DQ0"]


def test_objects_made_in_a_walk_are_each_their_own():
    """Objects freed during a walk are reused for the next; none keeps another's library object."""
    with vorn.open(EXAMPLE) as design:
        design.select("Rev A", "Default")
        read = [(net.name, value.text if value else None)
                for net in design.enets for value in [net.constraint("PCLASS")]]
        kept = [(net, net.constraint("PCLASS")) for net in design.enets]
        assert [(net.name, value.text if value else None) for net, value in kept] == read
        assert read[0] == ("DQ0", "DDR/DQ") and len(read) == 15


def test_designs_on_separate_threads():
    expected = [repr(x) for x in cycle_names()]
    results, errors = [], []

    def work():
        try:
            for _ in range(3):
                results.append([repr(x) for x in cycle_names()])
        except Exception as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert results == [expected] * 12


def cycle_names():
    with vorn.open(EXAMPLE) as design:
        design.select("Rev A", "Default")
        return [o.name for o in walk(design) if hasattr(o, "name") and not isinstance(o, list)]


def test_stub_lists_what_the_module_has():
    stub = os.path.join(os.path.dirname(vorn.__file__), "vorn.pyi")
    tree = ast.parse(open(stub, encoding="utf-8").read())
    own = {node.name: {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
           for node in tree.body if isinstance(node, ast.ClassDef)}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            assert callable(getattr(vorn, node.name)), node.name
        if not isinstance(node, ast.ClassDef) or node.name.startswith("_"):
            continue
        declared = set(own[node.name])
        for base in node.bases:  # the stub's own private bases: what the module repeats on each type
            declared |= own.get(getattr(base, "id", ""), set())
        real = getattr(vorn, node.name)
        public = {n for n in dir(real) if not n.startswith("_")} - set(dir(RuntimeError))
        assert public == {n for n in declared if not n.startswith("_")}, node.name
        for name in public:
            assert getattr(real, name).__doc__, "%s.%s has no docstring" % (node.name, name)
