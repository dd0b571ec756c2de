// The key tables, the keys bound from them and the word lists are exact data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "host/key_tables.h"
#include "host/word_lists.h"
#include "stackup/layer_words.h"

namespace {

using vorn::GetKeyTable;
using vorn::KeyTableId;

TEST(KeyTables, NamesAndSizesInStoredOrder) {
  const std::pair<const char*, size_t> expected[] = {
      {"DesignKeys", 10},          {"PinPackageKeys", 1},  {"NetRuleKeys", 36},      {"ENetKeys", 65},
      {"DiffPairKeys", 74},        {"PlacementClearanceKeys", 9}, {"DelayKeys", 28}, {"PinKeys", 26},
      {"NoiseRuleKeys", 10},       {"ComponentKeys", 10},  {"PartKeys", 10},         {"LayerKeys", 28},
      {"FromToKeys", 6},           {"PNetKeys", 51},       {"LayerRuleKeys", 6},     {"DefaultViaKeys", 1},
      {"ClearanceKeys1", 20},      {"ClearanceKeys2", 20}, {"NetClassViaKeys", 1},   {"PackageKeys", 4},
      {"ParallelismKeys", 3},      {"ClassToClassKeys", 6}, {"PackageToPackageKeys", 5}, {"ZAxisClearanceKeys", 5},
  };
  ASSERT_EQ(static_cast<size_t>(KeyTableId::Count), sizeof expected / sizeof expected[0]);
  for (size_t t = 0; t < sizeof expected / sizeof expected[0]; ++t) {
    const auto& table = GetKeyTable(static_cast<KeyTableId>(t));
    EXPECT_STREQ(table.name, expected[t].first);
    EXPECT_EQ(table.size, expected[t].second) << table.name;
  }
}

TEST(KeyTables, EveryKeyHasOneCodeAndNoTableUsesIntegerLists) {
  std::map<std::string, int> codes;
  for (size_t t = 0; t < static_cast<size_t>(KeyTableId::Count); ++t) {
    const auto& table = GetKeyTable(static_cast<KeyTableId>(t));
    std::set<std::string> inTable;
    for (size_t i = 0; i < table.size; ++i) {
      const auto& e = table.entries[i];
      EXPECT_TRUE(inTable.insert(e.key).second) << table.name << " lists " << e.key << " twice";
      EXPECT_TRUE(e.code == 1 || e.code == 2 || e.code == 3 || e.code == 5 || e.code == 6) << e.key;
      auto [it, fresh] = codes.emplace(e.key, e.code);
      EXPECT_TRUE(fresh || it->second == e.code) << e.key << " has two codes";
    }
  }
  EXPECT_EQ(codes.size(), 208U);
}

// A bound key is its table's own entry, so every object kind that reads it
// asks the database for the same key.
TEST(KeyTables, BoundKeysComeFromTheirTables) {
  struct Case {
    vorn::key::Bound bound;
    KeyTableId table;
    const char* text;
    int code;
  };
  namespace k = vorn::key;
  const Case cases[] = {
      {k::DSN_DISCRETES, KeyTableId::DesignKeys, "DSN_DISCRETES", 3},
      {k::CONSTRAINT_CLASS, KeyTableId::ENetKeys, "CONSTRAINT_CLASS", 3},
      {k::PCLASS, KeyTableId::ENetKeys, "PCLASS", 3},
      {k::ORDER_TYPE, KeyTableId::ENetKeys, "ORDER_TYPE", 3},
      {k::ASSIGN_PIN_GROUP, KeyTableId::PinKeys, "ASSIGN_PIN_GROUP", 3},
      {k::PR_TYPE, KeyTableId::NoiseRuleKeys, "PR_TYPE", 3},
      {k::PR_FROM_OBJ, KeyTableId::NoiseRuleKeys, "PR_FROM_OBJ", 3},
      {k::PR_TO_OBJ, KeyTableId::NoiseRuleKeys, "PR_TO_OBJ", 3},
      {k::VALUE, KeyTableId::ComponentKeys, "VALUE", 3},
      {k::DEF_VALUE, KeyTableId::ComponentKeys, "DEF_VALUE", 3},
      {k::PART_MODEL, KeyTableId::ComponentKeys, "PART_MODEL", 3},
      {k::PART_TECH, KeyTableId::ComponentKeys, "PART_TECH", 3},
      {k::LAYER_DESC, KeyTableId::LayerKeys, "LAYER_DESC", 3},
      {k::LAYER_USAGE, KeyTableId::LayerKeys, "LAYER_USAGE", 3},
      {k::LAYER_ENABLED, KeyTableId::LayerKeys, "LAYER_ENABLED", 3},
      {k::HEIGHT, KeyTableId::LayerKeys, "HEIGHT", 2},
      {k::DIELCONST, KeyTableId::LayerKeys, "DIELCONST", 2},
      {k::TRACE_WIDTH, KeyTableId::LayerKeys, "TRACE_WIDTH", 2},
      {k::BULK_RES, KeyTableId::LayerKeys, "BULK_RES", 2},
      {k::TARGET_Z0, KeyTableId::LayerKeys, "TARGET_Z0", 2},
      {k::LOSS_TAN, KeyTableId::LayerKeys, "LOSS_TAN", 2},
      {k::FT_LAYER, KeyTableId::FromToKeys, "FT_LAYER", 3},
      {k::FT_TRACE_WIDTH, KeyTableId::FromToKeys, "FT_TRACE_WIDTH", 2},
      {k::FT_IMPEDANCE, KeyTableId::FromToKeys, "FT_IMPEDANCE", 2},
      {k::PNET_PCLASS, KeyTableId::PNetKeys, "PCLASS", 3},
      {k::SUPPLY_VOLTAGE, KeyTableId::PNetKeys, "SUPPLY_VOLTAGE", 2},
      {k::ROUTE, KeyTableId::LayerRuleKeys, "ROUTE", 1},
      {k::TYP_TRACE_WIDTH, KeyTableId::LayerRuleKeys, "TYP_TRACE_WIDTH", 2},
      {k::TYP_IMPEDANCE, KeyTableId::LayerRuleKeys, "TYP_IMPEDANCE", 2},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.bound.text, nullptr) << c.text;
    EXPECT_STREQ(c.bound.text, c.text);
    // The number the database finds the key by is the vocabulary's for its text.
    EXPECT_NE(c.bound.id.number, 0U) << c.text;
    EXPECT_EQ(c.bound.id.number, Halvex::KeyOf(c.text).number) << c.text;
    const auto& table = GetKeyTable(c.table);
    bool found = false;
    for (size_t i = 0; i < table.size; ++i)
      if (table.entries[i].key == c.bound.text) {
        found = true;
        EXPECT_EQ(table.entries[i].code, c.code) << c.text;
      }
    EXPECT_TRUE(found) << c.text << " is not bound from " << table.name;
  }
  EXPECT_STREQ(k::PCLASS.text, k::PNET_PCLASS.text);
  EXPECT_EQ(k::PCLASS.id.number, k::PNET_PCLASS.id.number);
}

TEST(WordLists, ExactWordsInOrder) {
  auto list = [](const auto& words) { return std::vector<std::string>(std::begin(words), std::end(words)); };
  EXPECT_EQ(list(vorn::kPinGroupRoles), (std::vector<std::string>{"S", "L", "T"}));
  EXPECT_EQ(list(vorn::kOrderTypes),
            (std::vector<std::string>{"Custom", "Complex", "Chained", "TShape", "HTree", "Star", "MST"}));
  EXPECT_EQ(list(vorn::kNoiseRuleTypes), (std::vector<std::string>{"Class-Class", "Net-Net"}));
  // The three layer lists, in order, make up the stackup's twelve words.
  std::vector<std::string> layerWords = list(vorn::kDielectricDescriptions);
  for (const auto& more : {list(vorn::kConductorUsages), list(vorn::kConductorPlating)})
    layerWords.insert(layerWords.end(), more.begin(), more.end());
  EXPECT_EQ(layerWords,
            (std::vector<std::string>{"Substrate", "Flexible Substrate", "Rigid Substrate", "Soldermask", "Adhesive",
                                      "Cover Layer", "Stiffener", "Signal", "Plane", "Mixed", "Flooded Signal",
                                      "Plating"}));
  EXPECT_STREQ(vorn::kSoldermaskWord, "Soldermask");
  EXPECT_STREQ(vorn::kSignalWord, "Signal");
  EXPECT_STREQ(vorn::kPlatingWord, "Plating");
}

}  // namespace
