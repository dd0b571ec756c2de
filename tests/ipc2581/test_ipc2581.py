"""IPC-2581 import: the public sample files against an independent reading,
small files for each rule and each refusal, and the commands on the result."""
import json
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

VORN = os.environ.get("VORN_TOOL", "vorn")
SAMPLES = os.environ.get("VORN_IPC2581_SAMPLES", "")
NS = "http://webstds.ipc.org/2581"


def run(*args):
    return subprocess.run([VORN, *args], capture_output=True, text=True)


def import_text(tmp_path, text, name="board.xml"):
    src = tmp_path / name
    src.write_text(text, encoding="utf-8")
    out = tmp_path / "db"
    result = run("import", str(src), "--output", str(out), "--quiet")
    return result, out


def dump(out):
    result = run("dump", str(out), "--compact")
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def doc(header="", cad="", step="", revision="C", units="MILLIMETER", ns=True, stepattrs=""):
    xmlns = f' xmlns="{NS}"' if ns else ""
    units_attr = f' units="{units}"' if units is not None else ""
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<IPC-2581 revision="{revision}"{xmlns}>\n'
            f'<Ecad name="e"><CadHeader{units_attr}>{header}</CadHeader>\n<CadData>{cad}\n'
            f'<Step name="s"{stepattrs}>{step}</Step></CadData></Ecad></IPC-2581>\n')


PKG = ('<Package name="P2"><Pin number="1" mountType="SURFACE_MOUNT_PAD"/><Pin number="2" mountType="SURFACE_MOUNT_PAD"/></Package>')
TWO = PKG + '<Component refDes="R1" packageRef="P2" mountType="SMT"/><Component refDes="R2" packageRef="P2" mountType="SMT"/>'
CU = '<Layer name="TOP" layerFunction="CONDUCTOR"/>'


def stackup(layers, group_attrs=' thickness="1.6"'):
    return f'<Stackup name="S" overallThickness="2.0"><StackupGroup name="G"{group_attrs}>{layers}</StackupGroup></Stackup>'


def nets(d):
    return {n["name"]: n["pins"] for n in d["pnets"]}


def enet(d, name):
    return next(n for n in d["enets"] if n["name"] == name)["constraints"]


def value(c, key):
    return c[key]["double"] if key in c else None


# name, file, what the dump shows, warnings expected (substrings of stderr)
RULES = [
    ("units mm, halves away from zero",
     doc(cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="0.0000005" sequence="1"/>')),
     lambda d: d["layers"][0]["constraints"]["HEIGHT"]["double"] == 1 and
     d["design"]["constraints"]["BOARD_THICKNESS"]["double"] == 1600000, []),
    ("units inch, exact",
     doc(units="INCH", cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="0.0014" sequence="1"/>', ' thickness="0.062"')),
     lambda d: d["layers"][0]["constraints"]["HEIGHT"]["double"] == 35560 and
     d["design"]["constraints"]["BOARD_THICKNESS"]["double"] == 1574800, []),
    ("units micron, negative half",
     doc(units="MICRON", cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="35.0005E0" sequence="1"/>', "")),
     lambda d: d["layers"][0]["constraints"]["HEIGHT"]["double"] == 35001 and
     d["design"]["constraints"]["BOARD_THICKNESS"]["double"] == 2000, []),
    ("unknown units: no lengths",
     doc(units="FURLONG", cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="1"/>')),
     lambda d: "HEIGHT" not in d["layers"][0]["constraints"], ['units "FURLONG"']),
    ("repeated refDes",
     doc(step=PKG + ''.join(f'<Component refDes="{r}" packageRef="P2"/>' for r in ["R1", "R1", "R1_2", "R1"])),
     lambda d: [c["name"] for c in d["components"]] == ["R1", "R1_3", "R1_2", "R1_4"],
     ['refDes "R1" repeats; this component is named "R1_3"']),
    ("package pins: repeated number merged, mechanical apart",
     doc(step='<Package name="P"><Pin number="1"/><Pin number="2"/><Pin number="1"/>'
              '<Pin number="MH" electricalType="MECHANICAL"/></Package><Component refDes="J1" packageRef="P"/>'
              '<LogicalNet name="N"><PinRef componentRef="J1" pin="MH"/><PinRef componentRef="J1" pin="1"/></LogicalNet>'),
     # The mechanical pin is stored (the summary counts it as a mounting hole) but is no component pin.
     lambda d: [p["name"] for p in d["components"][0]["pins"]] == ["1", "2"] and nets(d)["N"] == ["J1.1"],
     ["J1 pin MH is mechanical", "2 pins, 1 mounting hole"]),
    ("part tech from mountType and pins",
     doc(step='<Package name="T"><Pin number="1" mountType="THRU_HOLE_PIN"/><Pin number="2" mountType="SURFACE_MOUNT_PAD"/></Package>'
              '<Package name="F"><Pin number="1" mountType="PRESSFIT"/></Package>'
              '<Package name="S"><Pin number="1" mountType="SURFACE_MOUNT_PIN"/></Package>'
              '<Package name="O"><Pin number="1" mountType="OTHER"/></Package>'
              '<Component refDes="A" packageRef="S" mountType="THMT"/><Component refDes="B" packageRef="T" mountType="SMT"/>'
              '<Component refDes="C" packageRef="T" mountType="OTHER"/><Component refDes="D" packageRef="F"/>'
              '<Component refDes="E" packageRef="S"/><Component refDes="F" packageRef="O"/>'),
     lambda d: [(c["model"], c["tech"]) for c in d["components"]] ==
     [("S", "through-hole"), ("T", "smd"), ("T", "through-hole"), ("F", "press-fit"), ("S", "smd"), ("O", "")], []),
    ("three net sources in order, first wins",
     doc(step=TWO + '<LayerFeature layerRef="TOP"><Set net="B"><Pad><PinRef componentRef="R1" pin="1"/></Pad></Set>'
              '<Set net="C"><Pad><PinRef componentRef="R1" pin="2"/></Pad></Set></LayerFeature>'
              '<PadStack net="D"><LayerPad layerRef="TOP"><PinRef componentRef="R2" pin="1"/></LayerPad></PadStack>'
              '<PadStack net="C"><LayerPad layerRef="TOP"><PinRef componentRef="R2" pin="2"/></LayerPad></PadStack>'
              '<LogicalNet name="A"><PinRef componentRef="R1" pin="1"/></LogicalNet><LogicalNet name="E"/>'),
     lambda d: list(nets(d).items()) == [("A", ["R1.1"]), ("E", []), ("B", []), ("C", ["R1.2", "R2.2"]), ("D", ["R2.1"])],
     ['R1 pin 1 is named by "B" and by "A"; it stays on "A"']),
    ('"No Net" and empty names are no net',
     doc(step=TWO + '<LogicalNet name="No Net"><PinRef componentRef="R1" pin="1"/></LogicalNet>'
              '<LayerFeature layerRef="TOP"><Set net=""><Pad><PinRef componentRef="R1" pin="2"/></Pad></Set>'
              '<Set net="N"><Pad><PinRef componentRef="R1" pin="1"/><PinRef componentRef="R9" pin="1"/></Pad></Set></LayerFeature>'),
     lambda d: nets(d) == {"N": ["R1.1"]}, ['names no component "R9"']),
    ("geometry passes by whole, and reading goes on after it",
     doc(step=TWO + '<LayerFeature layerRef="TOP"><Set net="N"><Features><UserSpecial><Pad><PinRef componentRef="R2" pin="1"/>'
              '</Pad></UserSpecial></Features><Pad><Location x="0" y="0"/><PinRef componentRef="R1" pin="1"/></Pad></Set>'
              '<Set><Pad><PinRef componentRef="R2" pin="2"/></Pad></Set>'
              '<Set net="M"><Pad><PinRef componentRef="R1" pin="2"/></Pad></Set></LayerFeature>'
              '<Dfx><LogicalNet name="X"><PinRef componentRef="R2" pin="2"/></LogicalNet></Dfx>'
              '<LogicalNet name="L"><PinRef componentRef="R2" pin="2"/></LogicalNet>'),
     lambda d: nets(d) == {"L": ["R2.2"], "N": ["R1.1"], "M": ["R1.2"]}, []),
    ("pairs by netPair: two, one, three",
     doc(step=TWO + ''.join(f'<LogicalNet name="{n}" netPair="{p}"/>' for n, p in
                            [("Q", "X"), ("P", "X"), ("L", "Y"), ("T1", "Z"), ("T2", "Z"), ("T3", "Z"), ("U+", "")])
              + '<LogicalNet name="U-"/>'),
     lambda d: [(p["name"], p["first"], p["second"], "DP_INFERRED" in p["constraints"]) for p in d["dif_pairs"]] ==
     [("X", "Q", "P", False)], ['netPair "Y" is carried by 1 net', 'netPair "Z" is carried by 3 nets']),
    ("pairs by name without netPair",
     doc(step=TWO + ''.join(f'<LogicalNet name="{n}"/>' for n in ["D-", "D+", "CLKN", "CLKP", "LONEP"])),
     lambda d: [(p["name"], p["first"], p["second"], p["constraints"]["DP_INFERRED"]["int"]) for p in d["dif_pairs"]] ==
     [("D", "D+", "D-", 1), ("CLK", "CLKP", "CLKN", 1)], []),
    ("revision C impedance, percent and share, differential",
     doc(header='<Spec name="Z50"><Impedance value="50" tolPlus="5" tolMinus="5" tolPercent="true"/></Spec>'
                '<Spec name="Z90"><Impedance value="90" tolPlus="9" tolMinus="13.5"><EdgeCoupled/></Impedance></Spec>',
         step=TWO + '<LogicalNet name="S"><SpecRef id="NONE"/><SpecRef id="Z50"/></LogicalNet>'
                    '<LogicalNet name="A" netPair="AB"><SpecRef id="Z90"/></LogicalNet>'
                    '<LogicalNet name="B" netPair="AB"><SpecRef id="Z90"/></LogicalNet>'),
     lambda d: (value(enet(d, "S"), "IMPEDANCE"), value(enet(d, "S"), "IMPEDANCE_TOL")) == (50, 5) and
     (value(enet(d, "A"), "IMPEDANCE"), value(enet(d, "A"), "IMPEDANCE_TOL")) == (90, 10) and
     (value(d["dif_pairs"][0]["constraints"], "DP_IMPEDANCE"), value(d["dif_pairs"][0]["constraints"], "DP_IMPEDANCE_TOL")) == (90, 10),
     ['SpecRef "NONE" names no Spec', "the smaller side is kept"]),
    ("revision B1 impedance from its Property",
     doc(revision="B1",
         header='<Spec name="Z"><Impedance type="IMPEDANCE"><Property value="100" tolPlus="10" tolMinus="10"/>'
                '<Property value="7"/><BroadsideCoupled/></Impedance></Spec>',
         step=TWO + '<LogicalNet name="A+"><SpecRef id="Z"/></LogicalNet><LogicalNet name="A-"/>'),
     lambda d: (value(enet(d, "A+"), "IMPEDANCE"), value(enet(d, "A+"), "IMPEDANCE_TOL")) == (100, 10) and
     value(d["dif_pairs"][0]["constraints"], "DP_IMPEDANCE") == 100, []),
    ("stackup: sequence sorting, functions, spec lookup",
     doc(header='<Spec name="CU"><General type="MATERIAL"><Property/><Property text="Copper"/></General></Spec>'
                '<Spec name="FR4"><General type="MATERIAL"><Property text="FR-4"/></General>'
                '<Dielectric type="DIELECTRIC_CONSTANT"><Property value="4.2"/></Dielectric></Spec>'
                '<Spec name="DF"><Dielectric type="LOSS_TANGENT"><Property value="0.02"/></Dielectric>'
                '<Dielectric type="DIELECTRIC_CONSTANT"><Property value="3.0"/></Dielectric></Spec>',
         cad='<Layer name="TOP" layerFunction="SIGNAL"><SpecRef id="CU"/></Layer><Layer name="GND" layerFunction="PLANE"/>'
             '<Layer name="CORE" layerFunction="DIELCORE"><SpecRef id="DF"/></Layer>'
             '<Layer name="MASK" layerFunction="SOLDERMASK"/><Layer name="SILK" layerFunction="SILKSCREEN"/>'
             '<Layer name="FLEX" layerFunction="DIELCOVERLAY"/><Layer name="GLUE" layerFunction="DIELADHV"/>' +
             stackup('<StackupLayer layerOrGroupRef="GND" thickness="0.035" sequence="10"/>'
                     '<StackupLayer layerOrGroupRef="CORE" thickness="1.2" sequence="5"><SpecRef id="MISSING"/><SpecRef id="FR4"/></StackupLayer>'
                     '<StackupLayer layerOrGroupRef="TOP" thickness="0.035" sequence="2"/>'
                     '<StackupLayer layerOrGroupRef="SILK" thickness="0.01" sequence="1"/>'
                     '<StackupLayer layerOrGroupRef="FLEX" sequence="5"/><StackupLayer layerOrGroupRef="GLUE" sequence="11"/>'
                     '<StackupLayer layerOrGroupRef="MASK" thickness="0.02" sequence="0"/>')),
     lambda d: [(l["name"], l["number"], l["metallic_number"], l["constraints"].get("LAYER_USAGE", l["constraints"].get("LAYER_DESC", {})).get("text"),
                 l["constraints"].get("MATERIAL", {}).get("text"), value(l["constraints"], "DIELCONST"), value(l["constraints"], "LOSS_TAN"))
                for l in d["layers"]] ==
     [("MASK", 1, 0, "Soldermask", None, None, None), ("TOP", 2, 1, "Signal", "Copper", None, None),
      ("CORE", 3, 0, "Substrate", "FR-4", 4.2, 0.02), ("FLEX", 4, 0, "Cover Layer", None, None, None),
      ("GND", 5, 2, "Plane", None, None, None), ("GLUE", 6, 0, "Adhesive", None, None, None)],
     ['SpecRef "MISSING" names no Spec']),
    ("stackup: file order without every sequence; stackupRef picks",
     doc(cad='<Layer name="A" layerFunction="SIGNAL"/><Layer name="B" layerFunction="SIGNAL"/>'
             '<Stackup name="FIRST"><StackupGroup name="G1" thickness="1"><StackupLayer layerOrGroupRef="A"/></StackupGroup></Stackup>'
             '<Stackup name="SECOND" overallThickness="3"><StackupGroup name="G2"><StackupLayer layerOrGroupRef="B" sequence="2"/>'
             '<StackupLayer layerOrGroupRef="A"/></StackupGroup></Stackup>', stepattrs=' stackupRef="SECOND"'),
     lambda d: [l["name"] for l in d["layers"]] == ["B", "A"] and
     d["design"]["constraints"]["BOARD_THICKNESS"]["double"] == 3000000, ["numeric sequence"]),
    ("no namespace read the same",
     doc(ns=False, step=TWO + '<LogicalNet name="N"><PinRef componentRef="R1" pin="1"/></LogicalNet>'),
     lambda d: nets(d) == {"N": ["R1.1"]}, ["the root has no namespace"]),
    ("stackup only: layers alone",
     doc(cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="0.035"/>')),
     lambda d: len(d["layers"]) == 1 and d["components"] == [] and d["pnets"] == [], []),
]


@pytest.mark.parametrize("name,text,check,warnings", RULES, ids=[r[0] for r in RULES])
def test_rule(tmp_path, name, text, check, warnings):
    result, out = import_text(tmp_path, text)
    assert result.returncode == 0, result.stderr
    d = dump(out)
    assert check(d), json.dumps({k: d[k] for k in ("layers", "components", "pnets", "enets", "dif_pairs", "design")})[:3000]
    for w in warnings:
        assert w in result.stderr + result.stdout
    if not warnings:
        assert "warning" not in result.stderr


def deep(n):
    return doc(step=TWO + "<Dfx>" * n + "</Dfx>" * n)


# name, file, message expected after "FILE:LINE:COLUMN: "
REFUSALS = [
    ("DOCTYPE", '<?xml version="1.0"?>\n<!DOCTYPE IPC-2581 [<!ENTITY a "aaaa">]>\n<IPC-2581 revision="C"/>',
     "board.xml:2:20: a DOCTYPE is refused"),
    ("truncated", doc(step=TWO)[:-40], "the file ends early"),
    ("not well-formed", doc(step=TWO).replace("<Component ", "<Component <", 1), "not well-formed XML"),
    ("too deep", deep(300), "elements nested deeper than 256"),
    ("not IPC-2581", '<?xml version="1.0"?>\n<board><IPC-2581/></board>',
     "board.xml:2:1: not an IPC-2581 file: the root element is <board>"),
    ("nothing to import", doc(cad='<Layer name="SILK" layerFunction="SILKSCREEN"/>'), "no components, no nets and no stackup"),
    ("a long attribute", doc(step='<Component refDes="' + "R" * (1 << 20 | 1) + '"/>'), "an attribute value longer than"),
    ("a long attribute in geometry",
     doc(step=TWO + '<LayerFeature layerRef="TOP"><Set><Features><Line startX="' + "1" * (1 << 20 | 1) + '"/></Features></Set></LayerFeature>'),
     "an attribute value longer than"),
]


@pytest.mark.parametrize("name,text,message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_refusal(tmp_path, name, text, message):
    (tmp_path / "db").mkdir()
    result, out = import_text(tmp_path, text)
    assert result.returncode != 0
    line = result.stderr.strip().splitlines()[-1]
    assert line.startswith("vorn: ") and str(tmp_path / "board.xml") + ":" in line, line
    assert message in line, line
    assert os.listdir(out) == []


def test_recognised_by_content(tmp_path):
    text = doc(step=TWO).replace("?>\n", "?>\n<!-- from a tool -->\n", 1)
    result, out = import_text(tmp_path, text, name="board.dat")
    assert result.returncode == 0, result.stderr
    assert len(dump(out)["components"]) == 2
    # Other commands say to import it first.
    other = run("dump", str(tmp_path / "board.dat"))
    assert other.returncode != 0 and "import it first" in other.stderr


@pytest.mark.parametrize("size", [(1 << 20) - 1, 1 << 20, (1 << 20) + 1, 3 << 20])
def test_read_in_pieces(tmp_path, size):
    # The file is read a MiB at a time: a file ending on, just before or
    # after a piece's end reads the same, and a net spread over pieces whole.
    head = doc(step=TWO + '<LogicalNet name="N"><PinRef componentRef="R1" pin="1"/><Dfx>')
    tail = '</Dfx><PinRef componentRef="R2" pin="2"/></LogicalNet>'
    text = head.split("</Step>")[0]
    end = tail + "</Step>" + head.split("</Step>")[1]
    filler = "<Line/>" * ((size - len(text) - len(end)) // 7)
    text = text + filler + end
    text = text.replace("<Dfx>", "<Dfx>" + " " * (size - len(text)), 1)
    assert len(text.encode()) == size
    result, out = import_text(tmp_path, text)
    assert result.returncode == 0, result.stderr
    assert nets(dump(out)) == {"N": ["R1.1", "R2.2"]}


def test_warnings_capped_and_counted(tmp_path):
    refs = "".join(f'<PinRef componentRef="X{i}" pin="1"/>' for i in range(12))
    result, _ = import_text(tmp_path, doc(step=TWO + f'<LogicalNet name="N">{refs}</LogicalNet>'))
    assert result.returncode == 0
    assert result.stderr.count("names no component") == 5
    assert "7 more warnings of this kind: unknown component" in result.stderr
    assert "12 warnings (12 unknown component)" in result.stdout


def test_commands_on_imported_design(tmp_path):
    text = doc(header='<Spec name="Z"><Impedance value="50"/></Spec>',
               cad=CU + stackup('<StackupLayer layerOrGroupRef="TOP" thickness="0.035"/>'),
               step=TWO + '<LogicalNet name="N"><PinRef componentRef="R1" pin="1"/><SpecRef id="Z"/></LogicalNet>')
    result, out = import_text(tmp_path, text)
    assert result.returncode == 0, result.stderr
    got = run("get", str(out), "net", "N", "IMPEDANCE")
    assert got.returncode == 0 and "50" in got.stdout, got.stderr
    pin = run("get", str(out), "pin", "R1.1", "--json")
    assert pin.returncode == 0 and json.loads(pin.stdout)["pnet"] == "N", pin.stdout
    (tmp_path / "b.xml").write_text(text.replace('value="50"', 'value="55"'), encoding="utf-8")
    assert run("import", str(tmp_path / "b.xml"), "--output", str(tmp_path / "db2"), "--quiet").returncode == 0
    same = run("diff", str(out), str(out))
    assert same.returncode == 0, same.stdout + same.stderr
    differ = run("diff", str(out), str(tmp_path / "db2"))
    assert differ.returncode == 1 and "IMPEDANCE" in differ.stdout, differ.stdout + differ.stderr
    page = tmp_path / "report.html"
    rep = run("report", str(out), "--output", str(page))
    assert rep.returncode == 0 and "<html" in page.read_text(encoding="utf-8"), rep.stderr


# --- The public samples, against a reading of their own -------------------------------


def sample_dir():
    for d in (SAMPLES,):
        if d and os.path.isdir(d):
            return d
    return None


def unpacked(tmp_path, name):
    d = sample_dir()
    if d is None or not os.path.exists(os.path.join(d, name)):
        pytest.skip("the shared IPC-2581 samples are not here (VORN_IPC2581_SAMPLES)")
    if shutil.which("zstd") is None:
        pytest.skip("no zstd command (Debian: zstd)")
    target = tmp_path / name[:-4]
    subprocess.run(["zstd", "-dqf", os.path.join(d, name), "-o", str(target)], check=True)
    return target


def local(tag):
    return tag.split("}", 1)[-1]


def independent(path):
    """Counts by ElementTree over the whole file: what the rules say the import keeps."""
    root = ET.parse(path).getroot()
    kids = lambda e, n: [c for c in e if local(c.tag) == n]
    ecad = kids(root, "Ecad")[0]
    header = kids(ecad, "CadHeader")[0]
    cad = kids(ecad, "CadData")[0]
    specs = {}
    for s in kids(header, "Spec"):
        specs.setdefault(s.get("name"), s)
    packages, components, order, pinsof = {}, [], [], {}
    sources = [[], [], []]
    for step in kids(cad, "Step"):
        for p in kids(step, "Package"):
            nums = []
            for pin in kids(p, "Pin"):
                if pin.get("number") not in [n for n, _ in nums]:
                    nums.append((pin.get("number"), pin.get("electricalType") == "MECHANICAL"))
            packages.setdefault(p.get("name"), nums)
        for c in kids(step, "Component"):
            components.append((c.get("refDes"), c.get("packageRef")))
        for n in kids(step, "LogicalNet"):
            sources[0].append((n.get("name"), [(r.get("componentRef"), r.get("pin")) for r in kids(n, "PinRef")]))
        for lf in kids(step, "LayerFeature"):
            for s in kids(lf, "Set"):
                if s.get("net") is not None:
                    refs = [(r.get("componentRef"), r.get("pin")) for pad in kids(s, "Pad") for r in kids(pad, "PinRef")]
                    sources[1].append((s.get("net"), refs))
        for ps in kids(step, "PadStack"):
            if ps.get("net") is not None:
                refs = [(r.get("componentRef"), r.get("pin")) for lp in kids(ps, "LayerPad") for r in kids(lp, "PinRef")]
                sources[2].append((ps.get("net"), refs))
    names, netpins, taken = [], {}, {}
    first = {}
    for ref, pkg in components:
        first.setdefault(ref, pkg)
    for source in sources:
        for name, refs in source:
            if name in ("", "No Net"):
                continue
            if name not in netpins:
                names.append(name)
                netpins[name] = []
            for comp, pin in refs:
                pins = dict(packages.get(first.get(comp), []))
                key = f"{comp}.{pin}"
                if comp in first and pin in pins and not pins[pin] and key not in taken:
                    taken[key] = name
                    netpins[name].append(key)
    functions = {l.get("name"): l for l in kids(cad, "Layer")}
    conductors = {"CONDUCTOR", "SIGNAL", "PLANE", "MIXED", "CONDFOIL", "CONDFILM"}
    dielectrics = {"DIELCORE", "DIELPREG", "DIELBASE", "DIELBONDPLY", "DIELADHV", "DIELCOVERLAY", "STIFFENER",
                   "SOLDERMASK", "COATINGNONCOND"}
    group = kids(kids(cad, "Stackup")[0], "StackupGroup")[0]
    rows = kids(group, "StackupLayer")
    rows.sort(key=lambda r: float(r.get("sequence")))
    layers = []
    for r in rows:
        f = functions[r.get("layerOrGroupRef")].get("layerFunction")
        if f not in conductors | dielectrics:
            continue
        refs = [s.get("id") for s in kids(r, "SpecRef")] + [s.get("id") for s in kids(functions[r.get("layerOrGroupRef")], "SpecRef")]
        found = [specs[i] for i in refs if i in specs]

        def first_of(kind, typ, attr):
            for s in found:
                for g in kids(s, kind):
                    if g.get("type") == typ:
                        for p in kids(g, "Property"):
                            if p.get(attr) is not None:
                                return p.get(attr)
            return None
        material = first_of("General", "MATERIAL", "text")
        dk = first_of("Dielectric", "DIELECTRIC_CONSTANT", "value") if f in dielectrics else None
        df = first_of("Dielectric", "LOSS_TANGENT", "value") if f in dielectrics else None
        layers.append((r.get("layerOrGroupRef"), f in conductors, round(float(r.get("thickness")) * 1e6), material,
                       None if dk is None else float(dk), None if df is None else float(df)))
    pin_count = sum(1 for _, p in components for _, mech in packages.get(p, []) if not mech)
    return {"components": [c for c, _ in components], "pins": pin_count, "nets": [(n, netpins[n]) for n in names],
            "layers": layers}


def imported(d):
    layers = []
    for l in d["layers"]:
        c = l["constraints"]
        layers.append((l["name"], l["conductor"], c["HEIGHT"]["double"], c.get("MATERIAL", {}).get("text"),
                       value(c, "DIELCONST"), value(c, "LOSS_TAN")))
    return {"components": [c["name"] for c in d["components"]],
            "pins": sum(c["pin_count"] for c in d["components"]),
            "nets": [(n["name"], n["pins"]) for n in d["pnets"]], "layers": layers}


@pytest.mark.parametrize("name,counts", [
    ("DM0002-IPC-2518.xml.zst", (59, 64, 9)),
    ("Flash.xml.zst", (25, 27, 9)),
])
def test_public_sample(tmp_path, name, counts):
    path = unpacked(tmp_path, name)
    out = tmp_path / "db"
    result = run("import", str(path), "--output", str(out), "--quiet")
    assert result.returncode == 0, result.stderr
    mine = imported(dump(out))
    theirs = independent(path)
    assert mine["components"] == theirs["components"]
    assert mine["pins"] == theirs["pins"]
    assert mine["nets"] == theirs["nets"]
    assert mine["layers"] == theirs["layers"]
    assert (len(mine["components"]), len(mine["nets"]), len(mine["layers"])) == counts
