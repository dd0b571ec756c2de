// What the generated designs carry: the snapshot and configuration, and the
// constraint keys of each kind of object, so that the generator writes them
// and the benchmarks read every one of them back.
#ifndef VORN_BENCH_SHAPE_H
#define VORN_BENCH_SHAPE_H

#include <cstdint>

namespace bench {

constexpr const char* kSnapshot = "Rev A";
constexpr const char* kConfig = "Default";

// A key with the value-type code it is stored with (1 integer, 2 double, 3 text).
struct Key {
  const char* name;
  int code;
};

constexpr Key kDesignKeys[] = {{"DSN_DISCRETES", 3}, {"DSN_MAXENETS", 1}, {"DSN_DEF_DISTANCE_TOL", 2},
                               {"DSN_DEF_TIME_TOL", 2}, {"DSN_PRJ_FILE", 3}};
constexpr Key kComponentKeys[] = {{"VALUE", 3}, {"PART_MODEL", 3}, {"PART_TECH", 3}};
constexpr Key kPinKeys[] = {{"PIN_PACKAGE_LENGTH", 2}, {"IBIS_PINTYPE", 3}, {"IO_STANDARD", 3}};
constexpr Key kENetKeys[] = {{"MAX_DELAY", 3}, {"IMPEDANCE", 2}, {"MAX_VIAS", 1}, {"STUB_LENGTH", 2},
                             {"PCLASS", 3}};
constexpr Key kPNetKeys[] = {{"ORDER_TYPE", 3}, {"PCLASS", 3}, {"SUPPLY_VOLTAGE", 2}};
constexpr Key kPinPairKeys[] = {{"MIN_DELAY", 3}, {"MAX_DELAY", 3}};
constexpr Key kDiffPairKeys[] = {{"DIFF_SPACING", 2}, {"TYP_IMPEDANCE", 2}, {"MAX_VIAS", 1}, {"MATCH_GROUP", 3}};
constexpr Key kLayerKeys[] = {{"HEIGHT", 2}, {"DIELCONST", 2}, {"TRACE_WIDTH", 2}, {"LAYER_USAGE", 3}};
constexpr Key kClassKeys[] = {{"IMPEDANCE", 2}, {"MAX_VIAS", 1}, {"PCLASS", 3}};
constexpr Key kRuleKeys[] = {{"MIN_LINE_WIDTH", 2}, {"MIN_NECK_WIDTH", 2}, {"DIFFPAIR_GAP", 2}};
constexpr Key kLayerRuleKeys[] = {{"TYP_TRACE_WIDTH", 2}, {"TYP_IMPEDANCE", 2}, {"ROUTABLE", 1}};
constexpr Key kNoiseRuleKeys[] = {{"MAX_XTALK", 2}, {"MAX_PEAK_XTALK", 2}};

// The net constraint the typical request reads.
constexpr const char* kNetValueKey = "MAX_DELAY";

// The discrete types by reference-designator prefix.
constexpr const char* kDiscretes = "RESISTOR=R,RN;CAPACITOR=C;INDUCTOR=L;CONNECTOR=J,CON;DIODE=D,LED;IC=U";

constexpr int kConductorLayers = 12;

}  // namespace bench

#endif
