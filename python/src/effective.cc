/*
 * Builds the answers of the effective() methods as Python lists and dicts. Each of the four entry
 * points gives Effective a lambda that picks the EffectiveOf overload for its interface. Effective
 * takes the live object from the Python handle and runs the lambda on it, and ToList turns the
 * result into one dict per value.
 */
#include "effective.h"

#include "constraints.h"
#include "vorn/effective.h"

namespace vorn_py {

namespace {

// A stored value wins and is converted by its own type. Without one the numeric answer is used, as
// a bool for kYesNo (1.0 gives True, 0.0 gives False) and as a float otherwise.
py::object Value(const vorn_tool::SourcedValue& value) {
  if (value.stored) return ConstraintValue(value.stored.get());
  if (value.shape == vorn_tool::AnswerShape::kYesNo) return py::bool_(value.answer != 0.0);
  return py::float_(value.answer);
}

py::list ToList(const vorn_tool::EffectiveValues& values) {
  py::list out;
  for (const auto& v : values.values) {
    py::list overridden;
    for (const auto& other : v.overridden) {
      py::dict entry;
      entry["source"] = Str(other.source);
      entry["value"] = Value(other);
      overridden.append(std::move(entry));
    }
    py::dict entry;
    entry["key"] = Str(v.key);
    entry["layer"] = v.layer.empty() ? py::object(py::none()) : py::object(Str(v.layer));
    entry["value"] = Value(v.value);
    entry["source"] = Str(v.value.source);
    entry["overridden"] = std::move(overridden);
    out.append(std::move(entry));
  }
  return out;
}

template <class T, class Compute>
PyObject* Effective(PyObject* self, Compute compute) {
  return Guarded([&] {
    Handle<T>& h = HandleOf<T>(self);
    // get() throws ClosedError for a closed design and re-walks a borrowed element whose iterator
    // has moved on, so it runs before anything is computed.
    T* p = h.get();
    // release() gives up the list's reference, which becomes the new reference the method returns.
    return ToList(compute(*h.session().Api(), *p)).release().ptr();
  });
}

}  // namespace

const char* const kEffectiveDoc =
    "effective() -> list[dict]\n\nEvery value that applies to the object, as vorn get --effective gives it: "
    "dicts of key, layer (None, or the layer of the layer rules it comes from), value, source ('own', "
    "'class rule NAME', 'default rule', 'layer rule NAME / LAYER', 'fixed default') and overridden (dicts of "
    "source and value). A fixed default's value is its getter's answer.";

PyObject* ENetEffective(PyObject* self, PyObject*) {
  return Effective<iVORN_ENet>(
      self, [](iGetVORNDataAPI& api, iVORN_ENet& n) { return vorn_tool::EffectiveOf(api, n); });
}
PyObject* PNetEffective(PyObject* self, PyObject*) {
  return Effective<iVORN_PNet>(
      self, [](iGetVORNDataAPI& api, iVORN_PNet& n) { return vorn_tool::EffectiveOf(api, n); });
}
PyObject* LayerEffective(PyObject* self, PyObject*) {
  return Effective<iVORN_Layer>(self, [](iGetVORNDataAPI&, iVORN_Layer& l) { return vorn_tool::EffectiveOf(l); });
}
PyObject* NetClassRuleEffective(PyObject* self, PyObject*) {
  return Effective<iVORN_NetClassRule>(
      self, [](iGetVORNDataAPI&, iVORN_NetClassRule& r) { return vorn_tool::EffectiveOf(r); });
}

}  // namespace vorn_py
