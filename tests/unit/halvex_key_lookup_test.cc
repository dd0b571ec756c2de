// Constraints found by key number answer as those found by text, whatever
// the model's key array holds (the same text twice, a text outside the text
// area, a key number past 16 bits, more keys than are indexed), indexed or
// not; the value readers that read one
// member answer as GetValue does, and names and texts read as views answer
// as the copies do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flat.h"
#include "flat_access.h"
#include "halvex/halvex.h"

namespace Halvex {
namespace detail {
namespace {

// A model made by hand: one text area, its keys, and designs that own ranges
// of the constraints.
struct Hand {
  std::string text;
  std::vector<TextRef> keys, texts;
  std::vector<FCons> cons;
  std::vector<FConsExtra> extras;
  std::vector<double> doubles;
  std::vector<int32_t> ints;
  std::vector<Range> lists;
  std::vector<FDesign> designs;
  Flat flat;

  TextRef Text(const std::string& t) {
    const TextRef ref{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(t.size())};
    text += t;
    return ref;
  }
  uint32_t Key(const std::string& k) {
    keys.push_back(Text(k));
    return static_cast<uint32_t>(keys.size() - 1);
  }
  // A constraint of key number key whose value is an integer.
  void Int(uint32_t key, int32_t value) { cons.push_back(FCons{static_cast<uint16_t>(key), 1, 0, static_cast<uint32_t>(value)}); }
  void Design(Range range, const std::string& name = "D") { designs.push_back(FDesign{Head{Text(name)}, range, {}, {}, {}, {}, {}}); }
  // Points the model at the arrays, once they are complete.
  Flat& Attach() {
    flat.text = {text.data(), static_cast<uint32_t>(text.size())};
    flat.keys = {keys.data(), static_cast<uint32_t>(keys.size())};
    flat.texts = {texts.data(), static_cast<uint32_t>(texts.size())};
    flat.cons = {cons.data(), static_cast<uint32_t>(cons.size())};
    flat.consExtras = {extras.data(), static_cast<uint32_t>(extras.size())};
    flat.doubles = {doubles.data(), static_cast<uint32_t>(doubles.size())};
    flat.ints = {ints.data(), static_cast<uint32_t>(ints.size())};
    flat.lists = {lists.data(), static_cast<uint32_t>(lists.size())};
    flat.designs = {designs.data(), static_cast<uint32_t>(designs.size())};
    return flat;
  }
  ContainerT<IVornDesign> DesignAt(uint32_t i) const {
    ContainerT<IVornDesign> d;
    Access::Bind(d, &flat, static_cast<uint8_t>(Kind::Design), i);
    return d;
  }
};

// The integer value of the constraint a lookup found; -1 for none.
int32_t Found(Result found, const ContainerT<IVornConstraint>& c) {
  ConstraintData data;
  return found && c->GetValue(data) ? data.IntValue : -1;
}

TEST(KeyLookup, ByNumberFindsWhatTheTextFinds) {
  Hand h;
  const uint32_t vias = h.Key("MAX_VIAS"), impedance = h.Key("IMPEDANCE"), custom = h.Key("CUSTOM");
  const uint32_t viasAgain = h.Key("MAX_VIAS");  // the same text at a second index
  h.keys.push_back(TextRef{1000, 4});            // a key whose text lies outside the text area
  const uint32_t outside = static_cast<uint32_t>(h.keys.size() - 1);
  h.Int(impedance, 1);
  h.Int(outside, 2);
  h.Int(viasAgain, 3);
  h.Int(vias, 4);
  h.Int(custom, 5);
  h.Int(77, 6);  // a key number past the key array
  // A key number past 16 bits, kept in the constraint's extra.
  h.cons.push_back(FCons{0, static_cast<uint8_t>(1 | kConsWideKey << 3), 0, 7});
  h.extras.push_back(FConsExtra{6, impedance, 0, 0, 0, {}});
  h.Design(Range{0, 6});
  h.Design(Range{6, 1});

  struct Case {
    uint32_t design;
    const char* key;
    int32_t value;  // -1: none
  };
  const Case cases[] = {
      {0, "MAX_VIAS", 3},  {0, "IMPEDANCE", 1}, {0, "CUSTOM", 5}, {0, "STUB_LENGTH", -1}, {0, "", -1},
      {1, "IMPEDANCE", 7}, {1, "MAX_VIAS", -1},
  };
  Flat& flat = h.Attach();
  EXPECT_FALSE(flat.keysIndexed);  // until the first lookup by number
  for (const bool numberFirst : {false, true}) {
    // First each key by text then by number; then the other way round.
    for (const Case& c : cases) {
      const auto design = h.DesignAt(c.design);
      const KeyId id = KeyOf(c.key);
      const auto byNumber = [&] {
        ContainerT<IVornConstraint> found;
        EXPECT_EQ(Found(design->GetConstraint(found, id), found), id.number != 0 ? c.value : -1) << c.key;
      };
      if (numberFirst) byNumber();
      ContainerT<IVornConstraint> byText;
      EXPECT_EQ(Found(design->GetConstraint(byText, c.key), byText), c.value) << c.key;
      if (!numberFirst) byNumber();
    }
    EXPECT_TRUE(flat.keysIndexed);
    EXPECT_FALSE(flat.keyNumbers.empty());  // MAX_VIAS stands twice
  }
  EXPECT_EQ(KeyOf("CUSTOM").number, 0U);
  EXPECT_EQ(KeyOf("MAX_VIAS").number, KeyOf(std::string("MAX_VIAS")).number);
  EXPECT_NE(KeyOf("MAX_VIAS").number, KeyOf("IMPEDANCE").number);
}

TEST(KeyLookup, KeysAtOneIndexEachNeedNoTableOfNumbers) {
  Hand h;
  h.Int(h.Key("PCLASS"), 1);
  h.Int(h.Key("MAX_DELAY"), 2);
  h.Int(h.Key("CUSTOM"), 3);
  h.Key("CUSTOM");  // a key outside the vocabulary twice needs none either
  h.Design(Range{0, 3});
  Flat& flat = h.Attach();
  IndexKeys(flat);
  EXPECT_TRUE(flat.keyNumbers.empty());
  ContainerT<IVornConstraint> c;
  EXPECT_EQ(Found(h.DesignAt(0)->GetConstraint(c, KeyOf("MAX_DELAY")), c), 2);
  EXPECT_EQ(Found(h.DesignAt(0)->GetConstraint(c, KeyId{}), c), -1);
  EXPECT_EQ(Found(h.DesignAt(0)->GetConstraint(c, KeyId{1u << 30}), c), -1);
}

// Past the bound a model is not indexed, and every lookup compares texts.
TEST(KeyLookup, ManyKeysAreFoundByText) {
  Hand h;
  h.Int(h.Key("MAX_VIAS"), 1);
  h.keys.insert(h.keys.end(), kMaxIndexedKeys, h.Text("OTHER"));
  h.Design(Range{0, 1});
  Flat& flat = h.Attach();
  IndexKeys(flat);
  EXPECT_TRUE(flat.keyOfNumber.empty());
  ContainerT<IVornConstraint> c;
  EXPECT_EQ(Found(h.DesignAt(0)->GetConstraint(c, KeyOf("MAX_VIAS")), c), 1);
  EXPECT_EQ(Found(h.DesignAt(0)->GetConstraint(c, "MAX_VIAS"), c), 1);
}

TEST(ValueReaders, EachAnswersAsGetValueAndGetValueByString) {
  Hand h;
  const uint32_t key = h.Key("K");
  const auto add = [&](uint8_t code, uint32_t value) { h.cons.push_back(FCons{static_cast<uint16_t>(key), code, 0, value}); };
  const auto text = [&](const std::string& t) {
    h.texts.push_back(h.Text(t));
    add(3, static_cast<uint32_t>(h.texts.size() - 1));
  };
  add(1, static_cast<uint32_t>(-42));
  h.doubles.push_back(2.5e-9);
  add(2, 0);
  for (const char* t : {"4700", "2.5", "4.7K", "3000000000", "-2147483648", "", "a longer text than a short string keeps"})
    text(t);
  h.texts.push_back(h.Text(std::string("A\0B", 3)));
  add(3, static_cast<uint32_t>(h.texts.size() - 1));
  h.ints.insert(h.ints.end(), {3, -4});
  h.lists.push_back(Range{0, 2});
  add(4, 0);
  h.doubles.insert(h.doubles.end(), {1.5, 2.0});
  h.lists.push_back(Range{1, 2});
  add(5, 1);
  add(6, 0);
  // A rendering, which GetValueByString answers instead of the value.
  add(static_cast<uint8_t>(2 | kConsRendered << 3), 0);
  h.extras.push_back(FConsExtra{static_cast<uint32_t>(h.cons.size() - 1), 0, 0, 0, 0, h.Text("2.5 ns")});
  // Values that cannot be read: a text past the text array, a list past the list array.
  add(3, 999);
  add(5, 999);
  h.Design(Range{0, static_cast<uint32_t>(h.cons.size())});
  h.Attach();

  const auto design = h.DesignAt(0);
  uint32_t count = 0;
  ASSERT_TRUE(static_cast<bool>(design->GetConstraintCount(count)));
  ASSERT_EQ(count, h.cons.size());
  for (uint32_t i = 0; i < count; ++i) {
    ContainerT<IVornConstraint> c;
    ASSERT_TRUE(static_cast<bool>(design->GetConstraintAt(c, i)));
    ConstraintData data;
    const bool read = static_cast<bool>(c->GetValue(data));
    double d = -1;
    int32_t n = -1;
    EXPECT_EQ(static_cast<bool>(c->GetValueDouble(d)), read) << i;
    EXPECT_EQ(static_cast<bool>(c->GetValueInt(n)), read) << i;
    if (read) {
      EXPECT_EQ(d, data.DoubleValue) << i;
      EXPECT_EQ(n, data.IntValue) << i;
    }
    String copy;
    std::string direct = "left over";
    EConstraintType copyType = CT_NONE, directType = CT_NONE;
    std::string_view viewed = "left over";
    std::string buffer;
    EConstraintType viewedType = CT_NONE;
    const bool rendered = static_cast<bool>(c->GetValueByString(copy, copyType));
    EXPECT_EQ(static_cast<bool>(c->GetValueByString(direct, directType)), rendered) << i;
    EXPECT_EQ(static_cast<bool>(c->GetValueByString(viewed, buffer, viewedType)), rendered) << i;
    if (rendered) {
      EXPECT_EQ(direct, copy.str()) << i;
      EXPECT_EQ(directType, copyType) << i;
      EXPECT_EQ(std::string(viewed), copy.str()) << i;
      EXPECT_EQ(viewedType, copyType) << i;
    } else {
      EXPECT_EQ(direct, "left over") << i;  // untouched, as the copy is
      EXPECT_EQ(viewed, "left over") << i;
    }
  }
}

TEST(NameView, AnswersAsTheCopyUpToAZeroByte) {
  Hand h;
  h.Int(h.Key(std::string("KEY\0MORE", 8)), 1);
  h.Design(Range{0, 1}, std::string("AB\0C", 4));
  h.Design(Range{0, 0}, "plain");
  h.designs.push_back(FDesign{Head{TextRef{5000, 3}}, {}, {}, {}, {}, {}, {}});  // a name outside the text area
  h.Attach();
  for (uint32_t i = 0; i < 3; ++i) {
    const auto design = h.DesignAt(i);
    String copy;
    std::string_view view = "untouched";
    const bool named = static_cast<bool>(design->GetName(copy));
    EXPECT_EQ(static_cast<bool>(design->GetNameView(view)), named) << i;
    EXPECT_EQ(std::string(view), named ? copy.str() : "untouched") << i;
  }
  ContainerT<IVornConstraint> c;
  ASSERT_TRUE(static_cast<bool>(h.DesignAt(0)->GetConstraintAt(c, 0)));
  std::string_view key;
  ASSERT_TRUE(static_cast<bool>(c->GetNameView(key)));
  EXPECT_EQ(key, "KEY");
  EXPECT_EQ(std::string(h.DesignAt(1)->GetNameView(key) ? key : ""), "plain");
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
