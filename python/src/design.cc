// The design object: opening, the snapshots, the selection and the
// design-level enumerations and lookups.
#include <pybind11/stl.h>

#include <filesystem>

#include "bindings.h"
#include "constraints.h"

namespace vorn_py {

namespace {

// Paths and the library's reasons may hold bytes that are not UTF-8.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, Str(message).ptr());
  throw py::error_already_set();
}

// Made only by the module and shaped like its other types, so the stub can say
// what they are: final, of the plain metaclass, without an __init__ of their
// own (the inherited one refuses to make one).
template <class C>
C Plain(C cls) {
  if (PyObject_DelAttrString(cls.ptr(), "__init__") != 0) PyErr_Clear();
  return cls;
}

struct Snapshot {
  std::shared_ptr<Handle<iVORN_SnapShot>> handle;
  std::string name;
};

struct Design {
  std::shared_ptr<Session> s;

  // A design-level enumeration, made again the same way for borrowed elements.
  template <class E>
  py::object Enumeration(iVORN_Iterator* (iGetVORNDataAPI::*open)()) {
    auto session = s;
    iGetVORNDataAPI* api = s->Api();
    iVORN_Iterator* it = Unlocked(*s, [&] { return (api->*open)(); });
    return Iterate<E>(*s, it, [session, open] { return (session->Api()->*open)(); });
  }
};

// A design-level enumeration as a property.
template <class E>
auto Listing(iVORN_Iterator* (iGetVORNDataAPI::*open)()) {
  return [open](Design& d) { return d.Enumeration<E>(open); };
}

// A design-level lookup by one text argument.
template <class U>
auto Lookup(U* (iGetVORNDataAPI::*find)(const char*), const char* what) {
  return [find, what](Design& d, py::handle arg) {
    const Arg text = KeyArg(arg.ptr(), what);
    return Wrap(*d.s, (d.s->Api()->*find)(text));
  };
}

py::object NewSnapshot(const std::shared_ptr<Session>& s, iVORN_SnapShot* p) {
  if (p == nullptr) return py::none();
  Snapshot snap;
  snap.handle = std::make_shared<Handle<iVORN_SnapShot>>();
  snap.handle->Take(*s, p);
  snap.name = p->GetName();
  return py::cast(std::move(snap));
}

Design Open(py::object path) {
  // As the file system names it: str (with surrogates for undecodable bytes), bytes or os.PathLike.
  py::object encoded = py::module_::import("os").attr("fsencode")(path);
  const std::string p(PyBytes_AS_STRING(encoded.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  if (p.empty()) throw py::value_error("open() needs a design path");
  if (p.find('\0') != std::string::npos) throw py::value_error("path contains a NUL character");
  std::error_code ignored;
  if (!std::filesystem::exists(p, ignored)) Raise(PyExc_FileNotFoundError, "no such design: " + p);
  GetVORNDataAPI_via_Halvex_t entry;
  try {
    entry = Entry();
  } catch (const py::import_error& e) {
    Raise(PyExc_OSError, e.what());
  }
  iGetVORNDataAPI* api = entry();
  if (api == nullptr) throw std::bad_alloc();
  bool opened;
  {
    py::gil_scoped_release release;
    opened = api->OpenDesign(p.c_str());
  }
  auto s = Session::Open(api, p);  // closes the API object in every case
  if (!opened) {
    // The database's reasons start with the path already; a project file's do not.
    const std::string why = OpenError(api);
    if (why.compare(0, p.size() + 1, p + ":") == 0) Raise(PyExc_OSError, why);
    Raise(PyExc_OSError, "cannot open " + p + ": " + (why.empty() ? "the library gives no reason" : why));
  }
  return Design{s};
}

}  // namespace

void BindDesign(py::module_& m) {
  const py::metaclass plainType(reinterpret_cast<PyObject*>(&PyType_Type));
  Plain(py::class_<Snapshot>(m, "Snapshot", "A named state of the design.", plainType, py::is_final()))
      .def_property_readonly(
          "name", [](const Snapshot& s) { return Str(s.name); }, "The snapshot's name.")
      .def_property_readonly(
          "blocks",
          [](Snapshot& snap) {
            iVORN_Iterator* it = snap.handle->get()->GetIterTopBlocks();
            py::list names;
            if (auto* block = it != nullptr ? dynamic_cast<iVORN_TopBlock*>(it) : nullptr) {
              for (bool valid = it->IsValid(); valid; valid = it->Next()) names.append(Str(block->GetName()));
              block->Release();
            }
            return names;
          },
          "The names of the top-level blocks, in order.")
      .def_property_readonly(
          "configs",
          [](Snapshot& snap) {
            py::list names;
            for (const std::string& n : ConfigNames(snap.handle->get())) names.append(Str(n));
            return names;
          },
          "The names of the snapshot's configurations, in order.")
      .def_property_readonly(
          "timestamp", [](Snapshot& snap) { return snap.handle->get()->GetTimeStamp(); },
          "The current time in seconds since 1970-01-01 UTC, as the library gives it.")
      .def(
          "__repr__", [](const Snapshot& s) { return py::str("<vorn.Snapshot {!r}>").format(Str(s.name)); },
          "The snapshot's name.");

  Plain(py::class_<Design>(m, "Design", "An open design; use it as a context manager or call close().", plainType,
                           py::is_final()))
      .def_property_readonly(
          "path", [](const Design& d) { return py::module_::import("os").attr("fsdecode")(py::bytes(d.s->path)); },
          "The path it was opened from.")
      .def_property_readonly(
          "closed", [](const Design& d) { return d.s->closed(); }, "True once closed.")
      .def(
          "close",
          [](Design& d) {
            d.s->CheckIdle();
            d.s->Close();
          },
          "close() -> None\n\nReleases every object still held and closes the design; later uses raise ClosedError. "
          "Closing twice does nothing.")
      .def(
          "__enter__", [](py::object self) { return self; }, "The design itself.")
      .def(
          "__exit__",
          [](Design& d, py::args) {
            d.s->CheckIdle();
            d.s->Close();
            return false;
          },
          "Closes the design.")
      .def_property_readonly(
          "snapshots",
          [](Design& d) {
            // By name: the library's snapshot iterator is refilled by every listing.
            py::list out;
            for (const std::string& n : SnapshotNames(*d.s)) {
              py::object s = NewSnapshot(d.s, d.s->Api()->GetSnapShotByName(n.c_str()));
              if (!s.is_none()) out.append(s);
            }
            return out;
          },
          "The design's snapshots, in order, as a list (empty when it has none).")
      .def(
          "snapshot",
          [](Design& d, py::handle name) {
            return NewSnapshot(d.s, d.s->Api()->GetSnapShotByName(KeyArg(name.ptr(), "name")));
          },
          py::arg("name"), "snapshot(name) -> Snapshot | None\n\nThe snapshot of exactly that name, or None.")
      .def(
          "select",
          [](Design& d, py::handle snapshot, py::handle config) {
            Select(*d.s, KeyArg(snapshot.ptr(), "snapshot"), KeyArg(config.ptr(), "config"));
          },
          py::arg("snapshot"), py::arg("config"),
          "select(snapshot, config) -> None\n\nSelects the snapshot and configuration every design-level query reads. "
          "Raises NotFoundError, naming it and listing what there is, when either is not there (the selection stays "
          "as it was), and OSError when the library cannot read the configuration.")
      .def_property_readonly("components", Listing<iVORN_Component>(&iGetVORNDataAPI::GetIterComponents),
                             "Iterator over the components of the selection, or None before select().")
      .def_property_readonly("enets", Listing<iVORN_ENet>(&iGetVORNDataAPI::GetIterENets),
                             "Iterator over the electrical nets of the selection, or None before select().")
      .def_property_readonly("pnets", Listing<iVORN_PNet>(&iGetVORNDataAPI::GetIterPNets),
                             "Iterator over the physical nets of the selection, or None before select().")
      .def_property_readonly("dif_pairs", Listing<iVORN_DifPair>(&iGetVORNDataAPI::GetIterDifPairs),
                             "Iterator over the differential pairs of the selection, or None before select().")
      .def_property_readonly("layers", Listing<iVORN_Layer>(&iGetVORNDataAPI::GetIterLayers),
                             "Iterator over the stackup's layers, or None before select().")
      .def_property_readonly("classes", Listing<iVORN_ConstraintClass>(&iGetVORNDataAPI::GetIterConstraintClasses),
                             "Iterator over the top-level constraint classes, or None before select().")
      .def_property_readonly("noise_rules", Listing<iVORN_NoiseRule>(&iGetVORNDataAPI::GetIterNoiseRules),
                             "Iterator over the noise rules, or None before select().")
      .def_property_readonly("const_vars", Listing<CHalvex_ConstVariable>(&iGetVORNDataAPI::GetIterConstVariables),
                             "Iterator over the constant variables, or None before select().")
      .def("find_enet", Lookup(&iGetVORNDataAPI::FindENet, "name"), py::arg("name"),
           "find_enet(name) -> ENet | None\n\nThe electrical net of exactly that name, or None.")
      .def("find_layer", Lookup(&iGetVORNDataAPI::FindLayer, "name"), py::arg("name"),
           "find_layer(name) -> Layer | None\n\nThe layer of exactly that name, or None.")
      .def("rule", Lookup(&iGetVORNDataAPI::FindNetClassRule, "path"), py::arg("path"),
           "rule(path) -> NetClassRule | None\n\nThe master scheme's net class rule found by a "
           "'/'-separated path, or None.")
      .def("constraint", Lookup(&iGetVORNDataAPI::GetDesignConstraint, "key"), py::arg("key"),
           "constraint(key) -> Constraint | None\n\nThe design-level constraint with that key, or None.")
      .def(
          "constraints",
          [](Design& d) { return OwnConstraints(dynamic_cast<iVORN_OwnConstraints*>(d.s->Api())); },
          "constraints() -> list[tuple[str, value]]\n\nEvery design-level constraint of the selection as (key, "
          "value) pairs in stored order; empty before select().")
      .def(
          "table",
          [](Design& d, py::handle kind, py::object columns, py::object where) {
            return DesignTable(d.s, kind, std::move(columns), std::move(where));
          },
          py::arg("kind"), py::arg("columns") = py::none(), py::arg("where") = py::none(),
          "table(kind, columns=None, where=None) -> TableIterator\n\nThe objects of one kind (components, pins, "
          "nets, pairs, classes, layers, rules) as dicts, one a row, read as they are asked for, as vorn table "
          "gives them. columns: members and constraint keys (None: the kind's defaults). where: column -> str (the "
          "cell's text exactly) or re.Pattern (searched in it); all must hold. ValueError for an unknown kind or "
          "column.")
      .def(
          "check", [](Design& d, py::object rules) { return DesignCheck(d.s, std::move(rules)); }, py::arg("rules"),
          "check(rules) -> list[dict]\n\nThe findings of the rules file (a path: TOML or JSON, as vorn check --rules "
          "takes) on the selection, each a dict with the members of a finding of vorn check --format json: check, "
          "object (kind, name), key, severity, message, rule (line, column, or None), waived, reason, baseline "
          "(None), fails. Raises ValueError, with vorn check's message, for a rules file that cannot be read or is "
          "not valid.")
      .def(
          "__repr__",
          [](const Design& d) {
            return py::str("<vorn.Design {!r}{}>").format(Str(d.s->path), d.s->closed() ? " closed" : "");
          },
          "The path and state.");

  m.def("open", &Open, py::arg("path"),
        "open(path) -> Design\n\nOpens a design: a database directory, database file, description file or project "
        "file (.prj). Raises FileNotFoundError when the path does not exist and OSError when the library cannot "
        "be loaded or cannot open it, with the library's reason.");
  m.def(
      "library_path",
      [] {
        try {
          return LibraryPath();
        } catch (const py::import_error& e) {
          Raise(PyExc_OSError, e.what());
        }
      },
      "library_path() -> str\n\nThe path the vorn library is loaded from (VORN_LIBRARY, else beside this module, "
      "else the loader's search path); loads it. Raises OSError when it cannot be loaded.");
}

}  // namespace vorn_py
