#include "stackup/layer.h"

#include "host/key_tables.h"
#include "shared/units.h"
#include "stackup/layer_words.h"

namespace {

constexpr double kDefaultDielectricConstant = 4.3;
constexpr double kCopperResistivity = 1.724e-8;     // ohm metres
constexpr double kConductorThickness = 1.7145e-05;  // 0.675 mil
constexpr double kDielectricThickness = 0.000254;   // 10 mil
constexpr double kDefaultTraceWidth = 0.0001524;    // 6 mil

// A stored length in metres when it is positive, else the fallback.
double PositiveLength(std::optional<double> stored, double fallback) {
  return stored && *stored > 0 ? vorn::MetresFromNanometres(*stored) : fallback;
}

}  // namespace

bool CHalvex_Layer::IsConductor() {
  Halvex::ELayerType type = Halvex::LAYER_DIELECTRIC;
  return m_handle->GetType(type) && type == Halvex::LAYER_CONDUCTOR;
}

bool CHalvex_Layer::IsPlane() {
  if (!IsConductor()) return false;
  const auto usage = vorn::TakeText(ConstraintByKey(vorn::key::LAYER_USAGE.id));
  return usage && *usage != vorn::kSignalWord;
}

bool CHalvex_Layer::IsPlatingOrSoldermask() {
  const char* word = IsConductor() ? vorn::kPlatingWord : vorn::kSoldermaskWord;
  const auto description = vorn::TakeText(ConstraintByKey(vorn::key::LAYER_DESC.id));
  return description && *description == word;
}

bool CHalvex_Layer::IsEnabled() { return vorn::TakeInt(ConstraintByKey(vorn::key::LAYER_ENABLED.id)).value_or(1) != 0; }

int CHalvex_Layer::GetLayerNumber() {
  int number = 0;
  m_handle->GetLayerNumber(number);
  return number;
}

int CHalvex_Layer::GetMetallicLayerNumber() {
  int number = 0;
  m_handle->GetMetallicLayerNumber(number);
  return number;
}

double CHalvex_Layer::GetDielectricConstant() {
  return vorn::TakeDouble(ConstraintByKey(vorn::key::DIELCONST.id)).value_or(kDefaultDielectricConstant);
}

double CHalvex_Layer::GetBulkResistivity() {
  const auto stored = vorn::TakeDouble(ConstraintByKey(vorn::key::BULK_RES.id));
  return stored && *stored > 0 ? *stored : kCopperResistivity;
}

double CHalvex_Layer::GetThickness() {
  const double fallback = IsConductor() ? kConductorThickness : kDielectricThickness;
  return PositiveLength(vorn::TakeDouble(ConstraintByKey(vorn::key::HEIGHT.id)), fallback);
}

double CHalvex_Layer::GetTraceWidth() {
  return PositiveLength(vorn::TakeDouble(ConstraintByKey(vorn::key::TRACE_WIDTH.id)), kDefaultTraceWidth);
}
