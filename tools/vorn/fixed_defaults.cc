#include "fixed_defaults.h"

#include "vorn/vorn_ext.h"

namespace vorn_tool {

namespace {

// "missing or not positive"
bool NotPositive(iVORN_Constraint& stored) { return !(stored.GetValueDouble() > 0); }
// "missing or unreadable": a value that cannot be read has type 0.
bool Unreadable(iVORN_Constraint& stored) {
  auto* typed = dynamic_cast<iVORN_ConstraintType*>(&stored);
  return typed != nullptr && typed->GetValueType() == 0;
}

}  // namespace

const std::vector<FixedDefault<iVORN_Layer>>& FixedDefaultsOf(iVORN_Layer*) {
  static const std::vector<FixedDefault<iVORN_Layer>> table = {
      {"enabled", "LAYER_ENABLED", AnswerShape::kYesNo, nullptr,
       [](iVORN_Layer& l) { return l.IsEnabled() ? 1.0 : 0.0; }, true, 1.0},
      {"dielectric_constant", "DIELCONST", AnswerShape::kNumber, nullptr,
       [](iVORN_Layer& l) { return l.GetDielectricConstant(); }, true, 4.3},
      {"bulk_resistivity", "BULK_RES", AnswerShape::kNumber, NotPositive,
       [](iVORN_Layer& l) { return l.GetBulkResistivity(); }, true, 1.724e-8},
      {"thickness", "HEIGHT", AnswerShape::kLength, NotPositive, [](iVORN_Layer& l) { return l.GetThickness(); }, false, 0.0},
      {"trace_width", "TRACE_WIDTH", AnswerShape::kLength, NotPositive,
       [](iVORN_Layer& l) { return l.GetTraceWidth(); }, true, 0.0001524},
  };
  return table;
}

const std::vector<FixedDefault<iVORN_LayerRule>>& FixedDefaultsOf(iVORN_LayerRule*) {
  static const std::vector<FixedDefault<iVORN_LayerRule>> table = {
      {"typ_trace_width", "TYP_TRACE_WIDTH", AnswerShape::kLength, nullptr,
       [](iVORN_LayerRule& r) { return r.GetTypTraceWidth(); }, true, 1.0},
      {"typ_impedance", "TYP_IMPEDANCE", AnswerShape::kNumber, nullptr,
       [](iVORN_LayerRule& r) { return r.GetTypImpedance(); }, true, 1.0},
      {"routable", "ROUTE", AnswerShape::kYesNo, nullptr, [](iVORN_LayerRule& r) { return r.IsRoutable() ? 1.0 : 0.0; }, true, 1.0},
  };
  return table;
}

const std::vector<FixedDefault<iVORN_FromTo>>& FixedDefaultsOf(iVORN_FromTo*) {
  static const std::vector<FixedDefault<iVORN_FromTo>> table = {
      {"trace_width", "FT_TRACE_WIDTH", AnswerShape::kLength, nullptr,
       [](iVORN_FromTo& f) { return f.GetTraceWidth(); }, true, 0.0},
      {"impedance", "FT_IMPEDANCE", AnswerShape::kNumber, nullptr, [](iVORN_FromTo& f) { return f.GetImpedance(); }, true, 1.0},
  };
  return table;
}

const std::vector<FixedDefault<iVORN_PNet>>& FixedDefaultsOf(iVORN_PNet*) {
  static const std::vector<FixedDefault<iVORN_PNet>> table = {
      {"supply_voltage", "SUPPLY_VOLTAGE", AnswerShape::kNumber, Unreadable,
       [](iVORN_PNet& n) { return n.GetSupplyVoltage(); }, true, 0.0},
  };
  return table;
}

}  // namespace vorn_tool
