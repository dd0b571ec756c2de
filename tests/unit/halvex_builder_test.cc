// The design builder: references to objects that come later, lists that
// come out of order, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "halvex/builder.h"
#include "halvex_flat_view.h"
#include "loader.h"

namespace Halvex {
namespace detail {
namespace {

using halvex_test::ListOf;
using halvex_test::NameOf;

// The members of one configuration, each given in its own text.
struct Members {
  std::string design = R"("design": {"constraint_classes": [{"name": "A", "children": [{"name": "B"}]}],
    "layers": [{"name": "TOP"}], "schemes": [{"rules": [{"layer_rules": [{"layer": "TOP"}]}]}]})";
  std::string components = R"("components": [{"name": "U1", "pins": [{"name": "1", "parent": "U1.2"}, {"name": "2"}]}])";
  std::string pins = R"("pins": [{"name": "TP", "parent": "U1.1"}])";
  std::string pnets = R"("pnets": [{"name": "N", "enet": "E", "pins": ["U1.1", "TP"],
    "fromtos": [{"from": "U1.1", "to": "TP"}]}])";
  std::string enets = R"("enets": [{"name": "E", "class": "A/B", "pin_pairs": [{"first": "U1.2", "second": "TP"}]},
    {"name": "F"}])";
  std::string diffPairs = R"("diff_pairs": [{"name": "D", "first": "E", "second": "F"}])";
};

std::string Doc(const std::vector<std::string>& members) {
  std::string joined;
  for (const std::string& m : members) joined += (joined.empty() ? "" : ", ") + m;
  return R"({"halvex": 1, "snapshots": [{"name": "S", "configs": [{"name": "C", )" + joined + "}]}]}";
}

// Whatever order a configuration's members come in, every reference finds
// its object: one listed later waits until the configuration ends.
TEST(HalvexBuilder, MembersInAnyOrderMakeTheSameModel) {
  const Members m;
  const std::vector<std::vector<std::string>> orders = {
      {m.design, m.components, m.pins, m.pnets, m.enets, m.diffPairs},
      {m.diffPairs, m.enets, m.pnets, m.pins, m.components, m.design},
      {m.pnets, m.diffPairs, m.design, m.enets, m.pins, m.components},
  };
  std::string first;
  for (const auto& order : orders) {
    DesignModel model;
    std::string error;
    ASSERT_TRUE(LoadDescription(Doc(order), "src.json", model, error)) << error;
    const Flat& f = *model.Flat();
    // Records keep the order they came in; compare by what they say.
    std::vector<std::string> pins;
    for (uint32_t i = 0; i < f.pins.n; ++i) {
      const FPin& p = f.pins.p[i];
      pins.push_back(NameOf(f, p.h) + " parent=" + (p.parent == kNoIndex ? "-" : NameOf(f, f.pins.p[p.parent].h)) +
                     " net=" + (p.pnet == kNoIndex ? "-" : NameOf(f, f.pnets.p[p.pnet].h)) + ";");
    }
    std::sort(pins.begin(), pins.end());
    std::string said;
    for (const std::string& p : pins) said += p;
    for (uint32_t i = 0; i < f.enets.n; ++i) {
      const FENet& e = f.enets.p[i];
      said += NameOf(f, e.h) + " class=" + (e.cls == kNoIndex ? "-" : NameOf(f, f.classes.p[e.cls].h)) +
              " pair=" + (e.diffPair == kNoIndex ? "-" : NameOf(f, f.diffPairs.p[e.diffPair].h)) +
              " pnets=" + std::to_string(e.pnets.count) + ";";
    }
    const FPNet& n = f.pnets.p[0];
    for (uint32_t p : ListOf(f, n.pins)) said += "in N: " + NameOf(f, f.pins.p[p].h) + ";";
    said += "from=" + NameOf(f, f.pins.p[f.fromTos.p[0].from].h) + " pair first=" + NameOf(f, f.pins.p[f.pinPairs.p[0].first].h);
    said += " layer=" + NameOf(f, f.layers.p[f.layerRules.p[0].layer].h);
    if (first.empty()) first = said;
    EXPECT_EQ(said, first);
  }
  EXPECT_NE(first.find("TP parent=1 net=N"), std::string::npos) << first;
  EXPECT_NE(first.find("E class=B pair=D pnets=1"), std::string::npos) << first;
}

// A reference that waits and never finds its object names the member that
// made it; so does one that makes a pin the member of two nets.
TEST(HalvexBuilder, ReferencesThatWaitInVainNameTheirMember) {
  const Members m;
  struct Case {
    const char* name;
    std::vector<std::string> members;
    const char* message;
  };
  const Case cases[] = {
      {"net before its missing electrical net", {R"("pnets": [{"name": "N", "enet": "X"}])", m.enets},
       "snapshots[0].configs[0].pnets[0].enet: no electrical net \"X\""},
      {"pin of a later net that is not there", {R"("pnets": [{"pins": ["U9.1"]}])", m.components},
       "snapshots[0].configs[0].pnets[0].pins[0]: no pin \"U9.1\""},
      {"class of a later design that is not there", {R"("enets": [{"class": "A/C"}])", m.design},
       "snapshots[0].configs[0].enets[0].class: no constraint class \"A/C\""},
      {"a later pin put in two nets", {R"("pnets": [{"name": "N1", "pins": ["TP"]}, {"name": "N2", "pins": ["TP"]}])", m.pins,
                                       m.components},
       "snapshots[0].configs[0].pnets[1].pins[0]: pin \"TP\" is already in physical net \"N1\""},
      {"a later net in two pairs", {R"("diff_pairs": [{"first": "E"}, {"name": "D2", "second": "E"}])", m.enets},
       "snapshots[0].configs[0].diff_pairs[1].second: electrical net \"E\" is already in differential pair #1"},
      {"pin parents that wait in a cycle", {R"("pins": [{"name": "P", "parent": "Q"}, {"name": "Q", "parent": "P"}])"},
       "snapshots[0].configs[0].pins[0].parent: pin parents form a cycle"},
  };
  for (const Case& c : cases) {
    DesignModel model;
    std::string error;
    EXPECT_FALSE(LoadDescription(Doc(c.members), "src.json", model, error)) << c.name;
    EXPECT_EQ(error, std::string("src.json: ") + c.message) << c.name;
  }
}

ObjectHead Named(const char* name) { return ObjectHead{true, name, 1, 0}; }

// A row refers by handle, to an object already made in the open
// configuration; anything else is refused, and a refusal spends the builder.
TEST(HalvexBuilder, RowsReferOnlyToTheOpenConfigurationsObjects) {
  ConstraintValue one;
  one.code = 1;
  one.intValue = 1;
  struct Case {
    const char* name;
    void (*refer)(DesignBuilder& b, uint32_t component, const ConstraintValue& one);
  };
  const Case cases[] = {
      {"a component not yet made",
       [](DesignBuilder& b, uint32_t c, const ConstraintValue& v) { b.ConstraintOf(ObjectKind::Component, c + 1, "K", 1, 0, v); }},
      {"a component of the configuration before",
       [](DesignBuilder& b, uint32_t c, const ConstraintValue&) {
         b.EndConfig();
         b.BeginConfig();
         b.PinAt(Ref::Handle(c), 0, Named("1"), 0, 0, Ref::None(), Ref::None(), 0);
       }},
      {"an id where a row takes handles",
       [](DesignBuilder& b, uint32_t, const ConstraintValue&) {
         b.PinAt(Ref::Id("U1"), 0, Named("1"), 0, 0, Ref::None(), Ref::None(), 0);
       }},
      {"a pin in two nets",
       [](DesignBuilder& b, uint32_t c, const ConstraintValue&) {
         const uint32_t n = b.PNetAt(0, Named("N"), 0, Ref::None());
         const uint32_t p = b.PinAt(Ref::Handle(c), 0, Named("1"), 0, 0, Ref::None(), Ref::Handle(n), 0);
         b.PNetPinAt(n, p, 1);
       }},
  };
  for (const Case& c : cases) {
    DesignBuilder b;
    b.BeginSnapshot();
    b.BeginConfig();
    const uint32_t comp = b.ComponentAt(0, Named("U1"));
    EXPECT_THROW(c.refer(b, comp, one), BuildError) << c.name;
    DesignModel model;
    EXPECT_THROW(b.Finish(model), BuildError) << c.name;
    EXPECT_FALSE(model.Built()) << c.name;
  }
}

// Rows placed by seq: lists come out by seq, equal seqs in the order they
// came; constraints forgotten give way to those read again.
TEST(HalvexBuilder, RowsComeOutInSeqOrder) {
  DesignBuilder b;
  b.BeginSnapshot();
  b.BeginConfig();
  const uint32_t c = b.ComponentAt(0, Named("U1"));
  const uint32_t n = b.PNetAt(0, Named("N"), 0, Ref::None());
  for (const auto& [name, seq] : std::vector<std::pair<const char*, int64_t>>{{"c", 2}, {"a", 0}, {"d", 2}, {"b", 1}}) {
    const uint32_t pin = b.PinAt(Ref::Handle(c), seq, Named(name), 0, 0, Ref::None(), Ref::None(), 0);
    b.PNetPinAt(n, pin, 10 - seq);
  }
  ConstraintValue one;
  one.code = 1;
  one.intValue = 1;
  b.ConstraintOf(ObjectKind::Component, c, "OLD", 1, 0, one);
  b.ForgetConstraints();
  b.ConstraintOf(ObjectKind::Component, c, "NEW", 1, 0, one);
  b.EndConfig();
  b.EndSnapshot();
  DesignModel model;
  b.Finish(model);
  const Flat& f = *model.Flat();
  const auto names = [&](Range r) {
    std::string out;
    for (uint32_t p : ListOf(f, r)) out += NameOf(f, f.pins.p[p].h);
    return out;
  };
  EXPECT_EQ(names(f.comps.p[c].pins), "abcd");
  EXPECT_EQ(names(f.pnets.p[n].pins), "cdba");
  ASSERT_EQ(f.comps.p[c].cons.count, 1u);
  EXPECT_EQ(halvex_test::KeyOf(f, f.comps.p[c].cons.begin), "NEW");
}

// Seqs anywhere in 64 bits (a file's own numbers: negative, past 32 bits,
// at the ends) sort the same, equal ones in the order they came.
TEST(HalvexBuilder, SeqsOfAnyRangeSortTheSame) {
  const int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  const struct {
    const char* what;
    std::vector<int64_t> seqs;  // of pins e, f, g, h, in that order
    const char* order;
  } cases[] = {
      {"small", {3, 1, 3, 0}, "hfeg"},
      {"at the 32-bit edge", {0xFFFFFFFFLL, 0, 0xFFFFFFFFLL, 1}, "fheg"},
      {"past 32 bits", {int64_t{1} << 40, 7, int64_t{1} << 33, 7}, "fhge"},
      {"negative", {-1, 5, -1, -9}, "hegf"},
      {"the ends", {kMax, kMin, kMax, 0}, "fheg"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    DesignBuilder b;
    b.BeginSnapshot();
    b.BeginConfig();
    const uint32_t c = b.ComponentAt(0, Named("U1"));
    const uint32_t n = b.PNetAt(0, Named("N"), 0, Ref::None());
    const char* const pinNames[] = {"e", "f", "g", "h"};
    for (size_t i = 0; i < 4; ++i) {
      const uint32_t pin = b.PinAt(Ref::Handle(c), t.seqs[i], Named(pinNames[i]), 0, 0, Ref::None(), Ref::None(), 0);
      b.PNetPinAt(n, pin, t.seqs[i]);
    }
    b.EndConfig();
    b.EndSnapshot();
    DesignModel model;
    b.Finish(model);
    const Flat& f = *model.Flat();
    const auto names = [&](Range r) {
      std::string out;
      for (uint32_t p : ListOf(f, r)) out += NameOf(f, f.pins.p[p].h);
      return out;
    };
    EXPECT_EQ(names(f.comps.p[c].pins), t.order);
    EXPECT_EQ(names(f.pnets.p[n].pins), t.order);
  }
}

// Texts are stored once each, and one that holds a NUL is never taken for
// another that it begins or ends like.
TEST(HalvexBuilder, TextsWithANulKeepTheirOwnBytes) {
  using namespace std::string_literals;
  const std::vector<std::string> names = {"A"s, "A\0B"s, "A"s, "A\0"s, ""s, "\0"s, "A\0B"s, "B"s, ""s};
  DesignBuilder b;
  b.BeginSnapshot();
  b.BeginConfig();
  for (size_t i = 0; i < names.size(); ++i) b.ComponentAt(static_cast<int64_t>(i), ObjectHead{true, names[i], 1, 0});
  b.EndConfig();
  b.EndSnapshot();
  DesignModel model;
  b.Finish(model);
  const Flat& f = *model.Flat();
  ASSERT_EQ(f.comps.n, names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view got;
    ASSERT_TRUE(f.Text(f.comps.p[i].h.name, got)) << i;
    EXPECT_EQ(std::string(got), names[i]) << i;
  }
  // A repeated text without a NUL is the same stored text.
  EXPECT_EQ(f.comps.p[0].h.name.off, f.comps.p[2].h.name.off);
}

}  // namespace
}  // namespace detail
}  // namespace Halvex

namespace Halvex {
namespace detail {
namespace {

// A constraint given bare takes the code a description's bare value gets:
// the vocabulary's for a key it lists, else the value's own kind.
TEST(HalvexBuilder, DescribedConstraintsTakeTheDescriptionsCodes) {
  struct Case {
    const char* key;
    int kind;  // 0 integer, 1 double, 2 text
    int64_t i;
    double d;
    const char* text;
    int code;             // -1: refused
    const char* rendered;  // RenderValueOf
  };
  const Case cases[] = {
      {"HEIGHT", 0, 35000, 0, "", 2, "35000"},          {"VALUE", 0, 4700, 0, "", 3, "4700"},
      {"VALUE", 1, 0, 4700.0, "", 3, "4700"},           {"DSN_MAXENETS", 1, 0, 20.0, "", 1, "20"},
      {"DSN_MAXENETS", 1, 0, 2.5, "", -1, ""},          {"PLANE_NETS", 2, 0, 0, "GND,VCC", 6, "GND,VCC"},
      {"HEIGHT", 2, 0, 0, "thick", -1, ""},             {"X_INT", 0, -3, 0, "", 1, "-3"},
      {"X_DBL", 1, 0, 1e-9, "", 2, "1e-09"},            {"X_TXT", 2, 0, 0, "4.7K", 3, "4.7K"},
      {"X_INT", 0, int64_t{1} << 40, 0, "", -1, ""},
  };
  for (const Case& c : cases) {
    DesignBuilder b;
    b.BeginSnapshot();
    b.BeginConfig();
    b.Design(ObjectHead{});
    const auto give = [&] {
      if (c.kind == 0) b.DescribedConstraint(c.key, 1, c.i);
      if (c.kind == 1) b.DescribedConstraint(c.key, 1, c.d);
      if (c.kind == 2) b.DescribedConstraint(c.key, 1, std::string_view(c.text));
    };
    if (c.code < 0) {
      EXPECT_THROW(give(), BuildError) << c.key;
      continue;
    }
    give();
    b.EndConfig();
    b.EndSnapshot();
    DesignModel model;
    b.Finish(model);
    const ConsView v(*model.Flat(), 0);
    EXPECT_EQ(static_cast<int>(v.code), c.code) << c.key;
    EXPECT_EQ(RenderValueOf(v), c.rendered) << c.key;
  }
}

}  // namespace
}  // namespace detail
}  // namespace Halvex
