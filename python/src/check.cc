// Design.check: the findings of a rules file on the selection, each as vorn
// check --format json gives it, from the command's own check engine
// (tools/vorn/check_*.cc), so that the module and the command find the same.
#include "bindings.h"
#include "vorn/check_run.h"

namespace vorn_py {

namespace {

using vorn_tool::Json;

py::object ToPython(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return py::none();
    case Json::value_t::boolean:
      return py::bool_(value.get<bool>());
    case Json::value_t::number_integer:
      return py::int_(value.get<long long>());
    case Json::value_t::number_unsigned:
      return py::int_(value.get<unsigned long long>());
    case Json::value_t::number_float:
      return py::float_(value.get<double>());
    case Json::value_t::string:
      return Str(value.get<std::string>());
    case Json::value_t::array: {
      py::list out;
      for (const auto& element : value) out.append(ToPython(element));
      return std::move(out);
    }
    default: {
      py::dict out;
      for (auto it = value.begin(); it != value.end(); ++it) out[Str(it.key())] = ToPython(it.value());
      return std::move(out);
    }
  }
}

}  // namespace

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
  for (const vorn_tool::Finding& f : report.findings) out.append(ToPython(vorn_tool::FindingJson(report, f)));
  return std::move(out);
}

}  // namespace vorn_py
