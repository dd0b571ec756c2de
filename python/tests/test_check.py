"""Design.check: a rules file's findings as dicts with the members of vorn
check --format json's, the same findings as the command's, and its errors."""
import json
import os
import pathlib
import subprocess

import pytest

import vorn
from conftest import EXAMPLE, FIXTURES

FAULTY = os.path.join(FIXTURES, "check", "faulty.json")
RULES = os.path.join(FIXTURES, "check", "rules.toml")
BUILD = os.environ.get("VORN_BUILD_DIR", "")
VORN = os.path.join(BUILD, "bin", "vorn")
needs_command = pytest.mark.skipif(not os.path.exists(VORN), reason="the vorn command is not built here")


def first_selection(design):
    snapshot = design.snapshots[0]
    design.select(snapshot.name, snapshot.configs[0])


@pytest.fixture
def faulty():
    with vorn.open(FAULTY) as design:
        first_selection(design)
        yield design


@pytest.fixture
def waived_rules(tmp_path):
    path = tmp_path / "rules.toml"
    path.write_text(pathlib.Path(RULES).read_text(encoding="utf-8") +
                    '\n[[waive]]\ncheck = "net.single-pin"\nobject = "DQ0"\nreason = "a test point comes later"\n'
                    '\n[[waive]]\ncheck = "pair.orphan"\nobject = "NONE"\nreason = "matches nothing"\n',
                    encoding="utf-8")
    return path


def test_findings_are_dicts_of_the_json_members(faulty, waived_rules):
    findings = faulty.check(waived_rules)
    assert len(findings) >= 10
    for f in findings:
        assert list(f) == ["check", "object", "key", "severity", "message", "rule", "waived", "reason",
                           "baseline", "fails"]
        assert set(f["object"]) == {"kind", "name"}
        assert f["rule"] is None or set(f["rule"]) == {"line", "column"}
        assert f["baseline"] is None
        assert f["fails"] == (f["severity"] == "error" and not f["waived"])
    waived = [f for f in findings if f["waived"]]
    assert [(f["check"], f["object"]["name"], f["reason"]) for f in waived] == [
        ("net.single-pin", "DQ0", "a test point comes later")]
    unused = [f for f in findings if f["check"] == "rules.unused-waiver"]
    assert [(f["object"], f["severity"]) for f in unused] == [({"kind": "waiver", "name": "waive[1]"}, "warning")]


@needs_command
@pytest.mark.parametrize("design, rules", [(FAULTY, RULES), (EXAMPLE, None)])
def test_the_same_findings_as_the_command(tmp_path, design, rules):
    if rules is None:  # the example rules, which waive one finding of the example
        rules = str(tmp_path / "example.toml")
        with open(rules, "w", encoding="utf-8") as f:
            f.write(subprocess.run([VORN, "check", "--example-rules"], capture_output=True, check=True,
                                   text=True).stdout)
    out = subprocess.run([VORN, "check", design, "--rules", rules, "--format", "json"], capture_output=True).stdout
    with vorn.open(design) as d:
        first_selection(d)
        assert d.check(rules) == json.loads(out)["findings"]


@pytest.mark.parametrize(
    "text, message",
    [
        ("[class.min-width]\nmni = 1\n",
         r'^r\.toml:2:1: unknown key "mni" in class\.min-width \(did you mean "min"\?\) \(keys: severity, min, classes\)$'),
        ("[net.single-pin\n", r"^r\.toml:1:"),
        ('[[waive]]\ncheck = "*"\nobject = "x"\n', r'"reason" is required'),
    ],
)
def test_a_bad_rules_file_is_a_value_error_with_the_commands_message(faulty, tmp_path, monkeypatch, text, message):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "r.toml").write_text(text, encoding="utf-8")
    with pytest.raises(ValueError, match=message) as raised:
        faulty.check("r.toml")
    if os.path.exists(VORN):
        done = subprocess.run([VORN, "check", FAULTY, "--rules", "r.toml"], capture_output=True, text=True)
        assert done.returncode == 2
        assert done.stderr.splitlines()[0] == "vorn: " + str(raised.value)


def test_a_missing_rules_file_and_the_selection(tmp_path):
    with vorn.open(FAULTY) as d:
        with pytest.raises(RuntimeError, match="select"):
            d.check(RULES)
        first_selection(d)
        with pytest.raises(ValueError, match="no such file"):
            d.check(tmp_path / "missing.toml")
    with pytest.raises(vorn.ClosedError):
        d.check(RULES)
