"""Run under valgrind by CTest (python_memcheck): the module's lifetime paths,
each of which would touch freed memory if a release came too early or twice.

    PYTHONMALLOC=malloc valgrind --error-exitcode=99 python3 memcheck.py DESIGN
"""
import gc
import sys

import vorn


def main(path):
    design = vorn.open(path)
    design.select("Rev A", "Default")
    # Borrowed elements found again after their iterator moved on, then read.
    layers, pairs, classes = list(design.layers), list(design.dif_pairs), list(design.classes)
    assert [l.name for l in reversed(layers)][-1] == layers[0].name
    assert [p.first_net.name for p in pairs] and [[c.full_name for c in k.children] for k in classes]
    # Iterators left half-walked, inner iterators kept beyond their parents' step.
    nets = design.enets
    first = next(nets)
    inner = [n.pin_pairs for n in design.enets]
    pins = next(next(first.pnets).all_pins)
    # A new selection under live objects, then close with everything still held.
    design.select("Rev B", "Default")
    design.close()
    for use in (lambda: next(nets), lambda: first.name, lambda: next(inner[0]), lambda: pins.component,
                lambda: layers[0].thickness):
        try:
            use()
        except vorn.ClosedError:
            continue
        raise AssertionError("no ClosedError")
    del design
    gc.collect()
    # Objects outliving their design object, dropped in creation order.
    with vorn.open(path) as d:
        d.select("Rev A", "Default")
        kept = [d.find_enet("DQ0"), next(d.components), d.rule("(Default)")]
        walks = [k.pnets for k in kept[:1]] + [kept[1].pins, kept[2].layer_rules]
    del d
    for obj in kept + walks:
        repr(obj)
    del kept, walks
    # A design object dropped open: its objects keep it, and the last of them closes it.
    d = vorn.open(path)
    d.select("Rev A", "Default")
    net, layers = d.find_enet("DQ0"), list(d.layers)
    value, pnets = net.constraint("IMPEDANCE"), net.pnets
    del d
    gc.collect()
    assert [p.name for p in pnets] and value.text and layers[-1].name and net.name == "DQ0"
    del net, pnets, layers
    gc.collect()
    assert value.text
    del value
    print("memcheck: ok")


if __name__ == "__main__":
    main(sys.argv[1])
