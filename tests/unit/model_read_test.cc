// The host's reads in place (host/model_read.h) on small hand-made arrays,
// sound and damaged: a read finds what the database would, answers kAsk for
// what only the database can answer, and never reads outside an array
// (the asan preset runs these).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/model_read.h"

namespace {

using namespace Halvex::detail;
using vorn::InPlace;

constexpr uint8_t Bits(uint8_t code, uint8_t flags = 0) { return static_cast<uint8_t>(code | flags << 3); }

// One electrical net (index 0) owning the constraints of cons; keys 0..2 are
// "MAX_DELAY", "IMPEDANCE", "MAX_VIAS", texts 0 is "1.5ns".
struct Model {
  std::string text = std::string("MAX_DELAYIMPEDANCEMAX_VIAS1.5ns") + '\0' + "x";
  std::vector<TextRef> keys = {{0, 9}, {9, 9}, {18, 8}};
  std::vector<TextRef> texts = {{26, 5}};
  std::vector<double> doubles = {50.0};
  std::vector<FCons> cons = {{0, Bits(3), 1, 0}, {1, Bits(2), 2, 0}, {2, Bits(1), 3, 7}};
  std::vector<FENet> enets = {FENet{}};
  ModelArrays a;

  Model() {
    enets[0].h.name = TextRef{31, 2};  // "\0x": a name cut at its zero byte
    enets[0].cons = Range{0, 3};
  }
  const ModelArrays& Arrays() {
    a.text = {text.data(), static_cast<uint32_t>(text.size())};
    a.keys = {keys.data(), static_cast<uint32_t>(keys.size())};
    a.texts = {texts.data(), static_cast<uint32_t>(texts.size())};
    a.doubles = {doubles.data(), static_cast<uint32_t>(doubles.size())};
    a.cons = {cons.data(), static_cast<uint32_t>(cons.size())};
    a.enets = {enets.data(), static_cast<uint32_t>(enets.size())};
    return a;
  }
};

Halvex::ContainerT<Halvex::IVornElectricalNet> Net(uint32_t index, Kind kind = Kind::ElectricalNet) {
  Halvex::ContainerT<Halvex::IVornElectricalNet> h;
  // Any non-null model: the reads take the arrays they are given.
  Access::Bind(h, reinterpret_cast<const Flat*>(&h), static_cast<uint8_t>(kind), index);
  return h;
}

TEST(ModelRead, FindsAConstraintByKeyOrSaysWhoMustAnswer) {
  struct Case {
    const char* name;
    void (*damage)(Model&);
    Halvex::ContainerT<Halvex::IVornElectricalNet> handle;
    const char* key;
    InPlace want;
    uint32_t at;
  };
  const auto none = [](Model&) {};
  const Case cases[] = {
      {"first key", none, Net(0), "MAX_DELAY", InPlace::kFound, 0},
      {"last key", none, Net(0), "MAX_VIAS", InPlace::kFound, 2},
      {"absent key", none, Net(0), "STUB_LENGTH", InPlace::kNone, 0},
      {"a key's prefix", none, Net(0), "MAX_", InPlace::kNone, 0},
      {"case differs", none, Net(0), "max_vias", InPlace::kNone, 0},
      {"index past the array", none, Net(1), "MAX_DELAY", InPlace::kAsk, 0},
      {"handle of another kind", none, Net(0, Kind::PhysicalNet), "MAX_DELAY", InPlace::kAsk, 0},
      {"record with a fail list", [](Model& m) { m.enets[0].h.fail = 1; }, Net(0), "MAX_DELAY", InPlace::kAsk, 0},
      {"range past the array", [](Model& m) { m.enets[0].cons = Range{2, 5}; }, Net(0), "MAX_VIAS", InPlace::kAsk, 0},
      {"range that wraps", [](Model& m) { m.enets[0].cons = Range{2, 0xFFFFFFFFU}; }, Net(0), "X", InPlace::kAsk, 0},
      {"key held apart before the match", [](Model& m) { m.cons[0].bits = Bits(3, kConsWideKey); }, Net(0),
       "MAX_VIAS", InPlace::kAsk, 0},
      {"key number past the keys", [](Model& m) { m.cons[0].key = 9; }, Net(0), "MAX_VIAS", InPlace::kFound, 2},
      {"key text past the text area", [](Model& m) { m.keys[1] = TextRef{30, 9}; }, Net(0), "IMPEDANCE",
       InPlace::kNone, 0},
      {"key without a text", [](Model& m) { m.keys[0] = TextRef{}; }, Net(0), "MAX_DELAY", InPlace::kNone, 0},
  };
  for (const Case& c : cases) {
    Model m;
    c.damage(m);
    uint32_t at = 99;
    EXPECT_EQ(vorn::FindConstraintInPlace(m.Arrays(), c.handle, c.key, at), c.want) << c.name;
    if (c.want == InPlace::kFound) {
      EXPECT_EQ(at, c.at) << c.name;
    }
  }
}

TEST(ModelRead, NamesAreCutAtAZeroByteAndDamageIsNoName) {
  Model m;
  std::string_view name = "unset";
  EXPECT_EQ(vorn::NameInPlace(m.Arrays(), Net(0), name), InPlace::kFound);
  EXPECT_EQ(name, "");
  m.enets[0].h.name = TextRef{0, 3};
  EXPECT_EQ(vorn::NameInPlace(m.Arrays(), Net(0), name), InPlace::kFound);
  EXPECT_EQ(name, "MAX");
  m.enets[0].h.name = TextRef{30, 100};
  EXPECT_EQ(vorn::NameInPlace(m.Arrays(), Net(0), name), InPlace::kNone);
  m.enets[0].h.fail = 2;
  EXPECT_EQ(vorn::NameInPlace(m.Arrays(), Net(0), name), InPlace::kAsk);
  EXPECT_EQ(vorn::NameInPlace(m.Arrays(), Net(3), name), InPlace::kAsk);
}

TEST(ModelRead, ValuesAreReadOnlyWhereTheyLie) {
  Model m;
  const ModelArrays& a = m.Arrays();
  std::string_view text;
  double number = -1;
  EXPECT_TRUE(vorn::TextValueInPlace(a, m.cons[0], text));
  EXPECT_EQ(text, "1.5ns");
  EXPECT_FALSE(vorn::NumberInPlace(a, m.cons[0], number));  // a text is parsed by the database
  EXPECT_TRUE(vorn::NumberInPlace(a, m.cons[1], number));
  EXPECT_EQ(number, 50.0);
  EXPECT_TRUE(vorn::NumberInPlace(a, m.cons[2], number));
  EXPECT_EQ(number, 7.0);
  EXPECT_FALSE(vorn::TextValueInPlace(a, m.cons[1], text));

  m.cons[0].value = 4;  // past the texts
  m.cons[1].value = 1;  // past the doubles
  m.texts[0] = TextRef{28, 40};
  EXPECT_FALSE(vorn::TextValueInPlace(m.Arrays(), m.cons[0], text));
  EXPECT_FALSE(vorn::NumberInPlace(m.Arrays(), m.cons[1], number));
  m.cons[0].value = 0;  // the text itself runs past the area
  EXPECT_FALSE(vorn::TextValueInPlace(m.Arrays(), m.cons[0], text));
}

TEST(ModelRead, OnlyAConstraintWithNothingHeldApartIsPlain) {
  Model m;
  Halvex::ContainerT<Halvex::IVornConstraint> c;
  const auto bind = [&](uint32_t i, Kind kind = Kind::Constraint) {
    Access::Bind(c, reinterpret_cast<const Flat*>(&c), static_cast<uint8_t>(kind), i);
  };
  bind(1);
  EXPECT_EQ(vorn::PlainConstraint(m.Arrays(), c), &m.cons[1]);
  for (uint8_t flag : {kConsRendered, kConsFail, kConsWideKey, kConsWideIndex}) {
    m.cons[1].bits = Bits(2, flag);
    EXPECT_EQ(vorn::PlainConstraint(m.Arrays(), c), nullptr) << int(flag);
  }
  bind(3);
  EXPECT_EQ(vorn::PlainConstraint(m.Arrays(), c), nullptr);
  bind(0, Kind::Pin);
  EXPECT_EQ(vorn::PlainConstraint(m.Arrays(), c), nullptr);
}

}  // namespace
