// Design.check: the findings of a rules file on the selection, each as vorn
// check --format json gives it, from the command's own check engine
// (tools/vorn/check_*.cc), so that the module and the command find the same.
#include "bindings.h"
#include "json_python.h"
#include "vorn/check_run.h"

namespace vorn_py {

py::object DesignCheck(const std::shared_ptr<Session>& s, py::object rulesPath) {
  iGetVORNDataAPI* api = s->Api();
  if (s->generation == 0) throw std::runtime_error("check() reads the selection: call select(snapshot, config) first");
  // As the file system names it, like open().
  py::object encoded = py::module_::import("os").attr("fsencode")(rulesPath);
  const std::string path(PyBytes_AS_STRING(encoded.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  if (path.find('\0') != std::string::npos) throw py::value_error("path contains a NUL character");
  vorn_tool::Rules rules;
  std::string error;
  if (!vorn_tool::LoadRules(path, rules, error)) throw py::value_error(error);
  vorn_tool::CheckReport report;
  Unlocked(*s, [&] { vorn_tool::RunRules(*api, rules, report); });
  py::list out;
  for (const vorn_tool::Finding& f : report.findings) out.append(JsonToPython(vorn_tool::FindingJson(report, f)));
  return std::move(out);
}

}  // namespace vorn_py
