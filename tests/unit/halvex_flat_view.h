// Reading a built design model in tests: names, lists and constraints of
// its records, and every field as text so that two models compare as text.
#ifndef TESTS_UNIT_HALVEX_FLAT_VIEW_H
#define TESTS_UNIT_HALVEX_FLAT_VIEW_H

#include <sstream>
#include <string>
#include <vector>

#include "constraint_value.h"
#include "flat_access.h"
#include "halvex/builder.h"

namespace halvex_test {

using Halvex::detail::Flat;
using Halvex::detail::Head;
using Halvex::detail::Range;

// Only the result of the lookup counts; the text itself is dropped.
inline bool Named(const Flat& m, const Head& h) {
  std::string_view s;
  return m.Text(h.name, s);
}
inline std::string NameOf(const Flat& m, const Head& h) {
  std::string_view s;
  return m.Text(h.name, s) ? std::string(s) : "<none>";
}
inline std::string TextOf(const Flat& m, Halvex::detail::TextRef t) {
  std::string_view s;
  return m.Text(t, s) ? std::string(s) : "<none>";
}
// The head's fail is not the mask itself: FailOf turns it into one, and op's bit is tested there.
inline bool Fails(const Flat& m, const Head& h, Halvex::detail::Op op) {
  return (m.FailOf(h.fail) & Halvex::detail::OpBit(op)) != 0;
}
// A list is a stretch of m.refs, whose entries are positions in some record array. A range running
// past the end is cut short: begin 4 and count 3 with 6 refs yields entries 4 and 5.
inline std::vector<uint32_t> ListOf(const Flat& m, Range r) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < r.count && r.begin + i < m.refs.n; ++i) out.push_back(m.refs.p[r.begin + i]);
  return out;
}
// The position in Flat::cons of the constraint key among cons; -1 when none.
inline int64_t FindCons(const Flat& m, Range cons, std::string_view key) {
  // Constraints lie next to each other in Flat::cons, so the range is walked directly and not
  // through refs. The first match wins.
  for (uint32_t i = 0; i < cons.count; ++i) {
    std::string_view k;
    // The position is widened to int64_t, which keeps -1 apart from every uint32_t position.
    if (m.ConsKey(cons.begin + i, k) && k == key) return cons.begin + i;
  }
  return -1;
}
inline std::string KeyOf(const Flat& m, uint32_t at) {
  std::string_view k;
  return m.ConsKey(at, k) ? std::string(k) : "<none>";
}
// The record of a named object among a list; null when none is named so.
template <class R>
const R* NamedIn(const Flat& m, const Halvex::detail::Span<R>& array, Range list, const std::string& name) {
  for (uint32_t r : ListOf(m, list))
    if (r < array.n && Named(m, array.p[r].h) && NameOf(m, array.p[r].h) == name) return &array.p[r];
  return nullptr;
}

// Every field of the model, references as array positions.
class FlatDump {
 public:
  // The whole text is made here, so str() no longer needs the model. Records print in array order,
  // which makes two models with the same content in a different order compare as different.
  explicit FlatDump(const Flat& m) : m_(m) {
    out_ << "fail=" << m.fail << "\n";
    for (uint32_t s = 0; s < m.snapshots.n; ++s) {
      const auto& r = m.snapshots.p[s];
      out_ << "snapshot";
      Obj(r.h);
      // Block names are consecutive entries of texts, not reached through refs.
      for (uint32_t b = 0; b < r.blocks.count; ++b) out_ << " block=" << TextOf(m, m.texts.p[r.blocks.begin + b]);
      out_ << " configs=" << r.configs.begin << "+" << r.configs.count << "\n";
    }
    for (uint32_t i = 0; i < m.configs.n; ++i) {
      const auto& c = m.configs.p[i];
      out_ << "config" << i;
      Obj(c.h);
      List("comps", c.components);
      List("pins", c.pins);
      List("pnets", c.pnets);
      List("enets", c.enets);
      List("diffs", c.diffPairs);
      // Designs run parallel to configs: config i has its design at the same position, so there
      // must be at least as many designs as configs.
      const auto& d = m.designs.p[i];
      out_ << "\n design";
      Obj(d.h);
      Cons(d.cons);
      List("layers", d.layers);
      List("classes", d.classes);
      List("schemes", d.schemes);
      List("noise", d.noiseRules);
      List("vars", d.constVars);
      out_ << "\n";
    }
    // Each prints the name, index, fail mask and, where the record has them, constraints; the
    // lambdas add only what is particular to their record.
    Each("layer", m.layers, [&](const auto& r) { out_ << " t=" << r.type << " n=" << r.number << " m=" << r.metallic; });
    Each("class", m.classes, [&](const auto& r) {
      out_ << " parent=" << Ref(r.parent);
      List("children", r.children);
    });
    Each("scheme", m.schemes, [&](const auto& r) { List("rules", r.rules); });
    Each("rule", m.rules, [&](const auto& r) {
      out_ << " parent=" << Ref(r.parent);
      List("children", r.children);
      List("lrules", r.layerRules);
    });
    Each("lrule", m.layerRules, [&](const auto& r) { out_ << " layer=" << Ref(r.layer) << " li=" << r.layerIndex; });
    // Nothing to add beyond what Each prints.
    Each("noise", m.noiseRules, [&](const auto&) {});
    Each("var", m.constVars, [&](const auto& r) { out_ << " t=" << r.type << " v='" << TextOf(m, r.value) << "'"; });
    Each("comp", m.comps, [&](const auto& r) {
      List("logical", r.logical);
      List("pins", r.pins);
    });
    Each("lcomp", m.logicalComps, [&](const auto& r) {
      out_ << " label='" << TextOf(m, r.label) << "'";
      // Attributes are a consecutive range of m.attributes, so they are indexed directly.
      for (uint32_t a = 0; a < r.attributes.count; ++a) {
        const auto& at = m.attributes.p[r.attributes.begin + a];
        out_ << " attr '" << TextOf(m, at.name) << "' " << at.type << " '" << TextOf(m, at.value) << "'";
      }
    });
    Each("lpin", m.logicalPins, [&](const auto&) {});
    // Links print as positions and are not followed, so pins that point to parents and children
    // cannot make the dump loop.
    Each("pin", m.pins, [&](const auto& r) {
      out_ << " k=" << r.kind << " t=" << r.type << " logical=" << Ref(r.logical) << " parent=" << Ref(r.parent)
           << " comp=" << Ref(r.component) << " pnet=" << Ref(r.pnet);
      List("children", r.children);
    });
    Each("pnet", m.pnets, [&](const auto& r) {
      out_ << " t=" << r.type << " enet=" << Ref(r.enet);
      List("pins", r.pins);
      List("fromtos", r.fromTos);
    });
    Each("fromto", m.fromTos, [&](const auto& r) {
      out_ << " from=" << Ref(r.from) << " to=" << Ref(r.to) << " pnet=" << Ref(r.pnet);
    });
    Each("enet", m.enets, [&](const auto& r) {
      out_ << " class=" << Ref(r.cls) << " diff=" << Ref(r.diffPair);
      List("pnets", r.pnets);
      List("pairs", r.pinPairs);
    });
    Each("pair", m.pinPairs, [&](const auto& r) {
      out_ << " t=" << r.type << " first=" << Ref(r.first) << " second=" << Ref(r.second) << " enet=" << Ref(r.enet);
    });
    Each("diff", m.diffPairs, [&](const auto& r) { out_ << " first=" << Ref(r.first) << " second=" << Ref(r.second); });
  }
  std::string str() const { return out_.str(); }

 private:
  // Writing "null" keeps a missing link distinct from position 0.
  static std::string Ref(uint32_t i) { return i == Halvex::detail::kNoIndex ? "null" : std::to_string(i); }
  void List(const char* what, Range list) {
    out_ << " " << what << "=[";
    for (uint32_t r : ListOf(m_, list)) out_ << r << " ";
    out_ << "]";
  }
  void Obj(const Head& h) {
    out_ << " name=" << (Named(m_, h) ? "'" + NameOf(m_, h) + "'" : "<none>") << " index=" << h.index
         << " fail=" << m_.FailOf(h.fail);
  }
  void Cons(Range cons) {
    for (uint32_t i = 0; i < cons.count; ++i) {
      const uint32_t at = cons.begin + i;
      const Halvex::detail::ConsView c(m_, at);
      // Doubles print in hexadecimal, which is exact. With the default six digits 0.3 and 0.1 +
      // 0.2 would both read 0.3 and a difference would be lost. The format is put back afterwards
      // because the stream keeps it. All accessors are printed whatever the code, so a stray value
      // shows up too.
      out_ << "\n    c '" << KeyOf(m_, at) << "' index=" << m_.ConsIndex(at) << " fail=" << m_.ConsFail(at)
           << " code=" << static_cast<int>(c.code) << " i=" << c.IntValue() << " d=" << std::hexfloat << c.DoubleValue()
           << std::defaultfloat << " t='" << c.Text() << "' ints=";
      for (size_t n = 0; n < c.IntCount(); ++n) out_ << c.IntAt(n) << ",";
      out_ << " doubles=" << std::hexfloat;
      for (size_t n = 0; n < c.DoubleCount(); ++n) out_ << c.DoubleAt(n) << ",";
      out_ << std::defaultfloat << " r=" << c.HasRendering() << "'" << c.Rendering() << "'";
    }
  }
  template <class R, class F>
  void Each(const char* what, const Halvex::detail::Span<R>& array, F fields) {
    for (uint32_t i = 0; i < array.n; ++i) {
      const R& r = array.p[i];
      out_ << what << i;
      Obj(r.h);
      // The constexpr test keeps r.cons from being compiled for these four types. A new record
      // type without a cons member has to join the list.
      if constexpr (!std::is_same_v<R, Halvex::detail::FScheme> && !std::is_same_v<R, Halvex::detail::FConstVar> &&
                    !std::is_same_v<R, Halvex::detail::FLogicalComp> && !std::is_same_v<R, Halvex::detail::FLogicalPin>)
        Cons(r.cons);
      fields(r);
      out_ << "\n";
    }
  }

  // A reference, not a copy: the model has to live while the constructor runs.
  const Flat& m_;
  std::ostringstream out_;
};

}  // namespace halvex_test

#endif
