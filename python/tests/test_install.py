"""cmake --install puts the module where the interpreter finds it under the
prefix, and the installed module finds the installed library."""
import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("VORN_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="no build directory given")
def test_installed_module_loads_the_installed_library(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["VORN_CMAKE"], "--install", BUILD, "--prefix", str(prefix)], check=True,
                   capture_output=True)
    site = prefix / os.environ["VORN_PYTHON_INSTALL_DIR"]
    assert (site / "vorn.pyi").is_file()
    script = ("import vorn\n"
              "with vorn.open(%r) as d:\n"
              "    d.select('Rev A', 'Default')\n"
              "    print(vorn.library_path(), len(list(d.enets)))\n" % str(prefix / "share/vorn/examples/example.json"))
    env = {k: v for k, v in os.environ.items() if k not in ("VORN_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    out = subprocess.run([sys.executable, "-c", script], env=env, cwd=str(tmp_path), capture_output=True, text=True,
                         check=True).stdout.split()
    assert os.path.realpath(out[0]).startswith(os.path.realpath(str(prefix)))
    assert out[1] == "15"
