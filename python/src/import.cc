// vorn.import_design: a description, KiCad board or IPC-2581 file written as a
// database directory, through the library's import face.
#include <pybind11/stl.h>

#include <filesystem>
#include <vector>

#include "bindings.h"
#include "vorn/vorn_ext.h"

namespace vorn_py {

namespace {

struct ImportSummary {
  std::string output;  // OUTPUT/design.db
  long long components = 0, pins = 0, nets = 0, classes = 0, layers = 0, pairs = 0;
  std::vector<std::string> warnings;
};

// A path argument as the file system names it: str, bytes or os.PathLike.
std::string FsPath(const py::object& path, const char* what) {
  // os.fsencode raises TypeError for other types, and that error passes through unchanged. The
  // length comes from the bytes object and not from a search for NUL, so an embedded NUL is still
  // there for the check below to find.
  py::object encoded = py::module_::import("os").attr("fsencode")(path);
  std::string p(PyBytes_AS_STRING(encoded.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  if (p.empty()) throw py::value_error(std::string("import_design() needs ") + what);
  // The library gets the path through c_str(), which would end it at the NUL: a, NUL, b would name
  // the file a.
  if (p.find('\0') != std::string::npos) throw py::value_error("path contains a NUL character");
  return p;
}

// fsdecode undoes the fsencode in FsPath, so a path that is not valid UTF-8 still comes back as a
// str.
py::str FsText(const std::string& path) {
  return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

// Str keeps bytes that are not UTF-8, which PyErr_SetString would fail to decode.
// error_already_set carries the Python error through C++ unwinding, so destructors still run on
// the way. The caller must hold the GIL.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, Str(message).ptr());
  throw py::error_already_set();
}

// Closes the API object whatever happens.
struct ApiCloser {
  iGetVORNDataAPI* api;
  ~ApiCloser() { api->CloseDesign(); }
};

// Both paths are converted before the library is asked for anything, so a bad argument fails with
// no API object made.
ImportSummary ImportDesign(py::object input, py::object output, bool force) {
  const std::string in = FsPath(input, "an input file");
  const std::string out = FsPath(output, "an output directory");
  GetVORNDataAPI_via_Halvex_t entry;
  try {
    entry = Entry();
  } catch (const py::import_error& e) {
    Raise(PyExc_OSError, e.what());
  }
  iGetVORNDataAPI* api = entry();
  if (api == nullptr) throw std::bad_alloc();
  // Made after the null check because its destructor calls through the pointer untested. It runs
  // at scope exit, after the error text or the counts have been copied out.
  ApiCloser closer{api};
  auto* face = dynamic_cast<iVORN_DesignImport*>(api);
  if (face == nullptr) Raise(PyExc_OSError, LibraryPath() + " cannot import designs (an older library)");
  bool ok;
  {
    // Other Python threads can run during the import. The block touches no Python object, as the
    // paths are already std::string copies, and it ends before the error handling below, which
    // needs the GIL again.
    py::gil_scoped_release release;
    ok = face->ImportDesign(in.c_str(), out.c_str(), force);
  }
  if (!ok) {
    std::string why = face->GetImportError();
    if (why.empty()) why = in + ": import failed";
    // The database library words its refusal for the command.
    const std::string flag = "(use --force to replace it)";
    // Only an exact ending is replaced: "x exists (use --force to replace it)" becomes "x exists
    // (pass force=True to replace it)". The size test comes first because a shorter text would
    // make the subtraction wrap.
    if (why.size() >= flag.size() && why.compare(why.size() - flag.size(), flag.size(), flag) == 0)
      why.replace(why.size() - flag.size(), flag.size(), "(pass force=True to replace it)");
    // The error_code overload keeps exists() from throwing. When the check itself fails it returns
    // false, which selects FileNotFoundError.
    std::error_code ignored;
    Raise(std::filesystem::exists(in, ignored) ? PyExc_OSError : PyExc_FileNotFoundError, why);
  }
  ImportSummary summary;
  // FsPath has refused an empty path, so back() is valid. Both build and build/ give
  // build/design.db.
  summary.output = out + (out.back() == '/' ? "" : "/") + "design.db";
  summary.components = face->GetImportCount("components");
  summary.pins = face->GetImportCount("pins");
  summary.nets = face->GetImportCount("nets");
  summary.classes = face->GetImportCount("classes");
  summary.layers = face->GetImportCount("layers");
  summary.pairs = face->GetImportCount("pairs");
  for (int i = 0, n = face->GetImportWarningCount(); i < n; ++i) summary.warnings.push_back(face->GetImportWarning(i));
  return summary;
}

}  // namespace

void BindImport(py::module_& m) {
  const py::metaclass plainType(reinterpret_cast<PyObject*>(&PyType_Type));
  py::class_<ImportSummary> cls(m, "ImportSummary", "What import_design() wrote.", plainType, py::is_final());
  // Made only by import_design(), like the module's other types.
  if (PyObject_DelAttrString(cls.ptr(), "__init__") != 0) PyErr_Clear();
  // Text members go through FsText or Str instead of def_readonly, because pybind11's own
  // std::string conversion is strict UTF-8 and would raise on other bytes.
  cls.def_property_readonly(
         "output", [](const ImportSummary& s) { return FsText(s.output); }, "The database written: OUTPUT/design.db.")
      .def_readonly("components", &ImportSummary::components, "Components written, over every configuration.")
      .def_readonly("pins", &ImportSummary::pins, "Pins written.")
      .def_readonly("nets", &ImportSummary::nets, "Electrical nets written.")
      .def_readonly("classes", &ImportSummary::classes, "Constraint classes written.")
      .def_readonly("layers", &ImportSummary::layers, "Layers written.")
      .def_readonly("pairs", &ImportSummary::pairs, "Differential pairs written.")
      .def_property_readonly(
          "warnings",
          [](const ImportSummary& s) {
            // Each read builds a new list, so changing it in Python leaves the summary as it was.
            py::list list;
            for (const std::string& w : s.warnings) list.append(Str(w));
            return list;
          },
          "What was imported with a compromise or not used, one line each, in the order met.")
      .def(
          "__repr__",
          [](const ImportSummary& s) {
            return py::str("<vorn.ImportSummary {!r}: {} components, {} nets, {} layers, {} warnings>")
                .format(FsText(s.output), s.components, s.nets, s.layers, s.warnings.size());
          },
          "The database and the main counts.");

  m.def("import_design", &ImportDesign, py::arg("path"), py::arg("output"), py::arg("force") = false,
        "import_design(path, output, force=False) -> ImportSummary\n\nWrites OUTPUT/design.db and its image from a "
        "design description (.json), a KiCad board (.kicad_pcb, with its .kicad_pro beside it) or an IPC-2581 file, "
        "each recognised by its content; an existing database is replaced only with force. Nothing is written when "
        "the input does not read whole. Raises FileNotFoundError when the input does not exist and OSError with "
        "the library's reason for any other failure.");
}

}  // namespace vorn_py
