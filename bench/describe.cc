/*
 * Turns a flat model into one JSON text by walking index ranges from the snapshots down to
 * configurations, designs and the objects in them. Text gathers in a buffer that goes to the file
 * about a megabyte at a time. A failed write or a fail list sets a flag and the first reason, but
 * the walk goes on to the end; WriteDescription then closes the file and deletes it if anything
 * went wrong.
 */
#include "describe.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "vocabulary.h"

namespace bench {

using namespace Halvex::detail;

namespace {

// The description, written through one buffer; every object is written
// from the model's own arrays, which the generator has just built.
class Writer {
 public:
  Writer(const Flat& m, std::FILE* f) : m_(m), f_(f) {}

  bool Ok() const { return ok_; }
  const std::string& Why() const { return why_; }

  void Document() {
    Put("{\"halvex\": 1");
    Fails(m_.fail);
    Put(",\n\"snapshots\": [");
    for (uint32_t s = 0; s < m_.snapshots.n; ++s) {
      const FSnapshot& snap = m_.snapshots.p[s];
      Put(s ? ",\n{" : "\n{");
      Head(snap.h);
      Put(", \"blocks\": [");
      for (uint32_t b = 0; b < snap.blocks.count; ++b) {
        if (b) Put(", ");
        // Blocks lie next to each other in the texts array, so begin + b is already the index;
        // object lists go through refs instead.
        String(Text(m_.texts.p[snap.blocks.begin + b]));
      }
      Put("], \"configs\": [");
      for (uint32_t c = 0; c < snap.configs.count; ++c) {
        Put(c ? ",\n" : "\n");
        Config(snap.configs.begin + c);
      }
      Put("]}");
    }
    Put("]}\n");
    Flush();
  }

 private:
  // A reference that does not resolve gives an empty view, the same as an empty text, so callers
  // that must tell absence apart compare len with kNoIndex first.
  std::string_view Text(TextRef t) const {
    std::string_view out;
    return m_.Text(t, out) ? out : std::string_view();
  }
  template <class F>
  void List(const char* name, Range r, F each) {
    // The leading comma means a member must already stand in the enclosing object. An empty range
    // still gives an empty array, and the callback writes what goes between the braces, starting
    // with Head.
    Put(", \"");
    Put(name);
    Put("\": [");
    for (uint32_t i = 0; i < r.count; ++i) {
      Put(i ? ",\n{" : "\n{");
      each(m_.refs.p[r.begin + i]);
      Put("}");
    }
    Put("]");
  }

  void Config(uint32_t c) {
    const FConfig& cfg = m_.configs.p[c];
    Put("{");
    Head(cfg.h);
    Put(", \"design\": {");
    // Designs run parallel to configurations: the design of configuration c has the same index.
    Design(m_.designs.p[c]);
    Put("}");
    // A configuration's pins come with their components; its own list holds the rest.
    List("components", cfg.components, [&](uint32_t i) {
      const FComp& comp = m_.comps.p[i];
      Head(comp.h);
      Put(", \"logical\": [");
      for (uint32_t l = 0; l < comp.logical.count; ++l) {
        const FLogicalComp& lc = m_.logicalComps.p[m_.refs.p[comp.logical.begin + l]];
        Put(l ? ", {" : "{");
        Head(lc.h);
        if (lc.label.len != kNoIndex) Member("label", Text(lc.label));
        Put(", \"attributes\": {");
        for (uint32_t a = 0; a < lc.attributes.count; ++a) {
          const FAttribute& at = m_.attributes.p[lc.attributes.begin + a];
          if (a) Put(", ");
          String(Text(at.name));
          Put(": ");
          // Type 2 is shortened to a plain string; another type is written beside its value so
          // that it is not lost.
          if (at.type == 2) {
            String(Text(at.value));
          } else {
            Put("{\"type\": ");
            Int(at.type);
            Member("value", Text(at.value));
            Put("}");
          }
        }
        Put("}}");
      }
      Put("]");
      Cons(comp.cons);
      List("pins", comp.pins, [&](uint32_t p) { Pin(p); });
    });
    List("pins", cfg.pins, [&](uint32_t p) { Pin(p); });
    List("pnets", cfg.pnets, [&](uint32_t i) {
      const FPNet& net = m_.pnets.p[i];
      Head(net.h);
      Put(", \"type\": ");
      Int(net.type);
      if (net.enet != kNoIndex) Member("enet", Text(m_.enets.p[net.enet].h.name));
      Put(", \"pins\": [");
      for (uint32_t p = 0; p < net.pins.count; ++p) {
        if (p) Put(", ");
        String(PinId(m_.refs.p[net.pins.begin + p]));
      }
      Put("]");
      List("fromtos", net.fromTos, [&](uint32_t t) {
        const FFromTo& ft = m_.fromTos.p[t];
        Head(ft.h);
        if (ft.from != kNoIndex) Member("from", PinId(ft.from));
        if (ft.to != kNoIndex) Member("to", PinId(ft.to));
        Cons(ft.cons);
      });
      Cons(net.cons);
    });
    List("enets", cfg.enets, [&](uint32_t i) {
      const FENet& net = m_.enets.p[i];
      Head(net.h);
      if (net.cls != kNoIndex) Member("class", ClassPath(net.cls));
      List("pin_pairs", net.pinPairs, [&](uint32_t p) {
        const FPinPair& pair = m_.pinPairs.p[p];
        Head(pair.h);
        Put(", \"type\": ");
        Int(pair.type);
        if (pair.first != kNoIndex) Member("first", PinId(pair.first));
        if (pair.second != kNoIndex) Member("second", PinId(pair.second));
        Cons(pair.cons);
      });
      Cons(net.cons);
    });
    List("diff_pairs", cfg.diffPairs, [&](uint32_t i) {
      const FDiffPair& pair = m_.diffPairs.p[i];
      Head(pair.h);
      if (pair.first != kNoIndex) Member("first", Text(m_.enets.p[pair.first].h.name));
      if (pair.second != kNoIndex) Member("second", Text(m_.enets.p[pair.second].h.name));
      Cons(pair.cons);
    });
    Put("}");
  }

  void Design(const FDesign& d) {
    Head(d.h);
    Cons(d.cons);
    List("layers", d.layers, [&](uint32_t i) {
      const FLayer& l = m_.layers.p[i];
      Head(l.h);
      Put(", \"type\": ");
      Int(l.type);
      Put(", \"number\": ");
      Int(l.number);
      Put(", \"metallic\": ");
      Int(l.metallic);
      Cons(l.cons);
    });
    List("constraint_classes", d.classes, [&](uint32_t i) { Class(i); });
    List("schemes", d.schemes, [&](uint32_t i) {
      const FScheme& s = m_.schemes.p[i];
      Head(s.h);
      List("rules", s.rules, [&](uint32_t r) { Rule(r); });
    });
    List("noise_rules", d.noiseRules, [&](uint32_t i) {
      Head(m_.noiseRules.p[i].h);
      Cons(m_.noiseRules.p[i].cons);
    });
    List("const_vars", d.constVars, [&](uint32_t i) {
      const FConstVar& v = m_.constVars.p[i];
      Head(v.h);
      Put(", \"type\": ");
      Int(v.type);
      Member("value", Text(v.value));
    });
  }

  void Class(uint32_t i) {
    const FClass& c = m_.classes.p[i];
    Head(c.h);
    Cons(c.cons);
    // Nesting follows the child lists and ends at a class with none, so the classes must form a
    // tree without cycles.
    List("children", c.children, [&](uint32_t k) { Class(k); });
  }

  void Rule(uint32_t i) {
    const FRule& r = m_.rules.p[i];
    Head(r.h);
    Cons(r.cons);
    List("layer_rules", r.layerRules, [&](uint32_t k) {
      const FLayerRule& lr = m_.layerRules.p[k];
      Head(lr.h);
      if (lr.layer != kNoIndex) Member("layer", Text(m_.layers.p[lr.layer].h.name));
      Put(", \"layer_index\": ");
      Int(lr.layerIndex);
      Cons(lr.cons);
    });
    List("children", r.children, [&](uint32_t k) { Rule(k); });
  }

  void Pin(uint32_t i) {
    const FPin& p = m_.pins.p[i];
    Head(p.h);
    Put(", \"kind\": ");
    Int(p.kind);
    Put(", \"type\": ");
    Int(p.type);
    if (p.logical != kNoIndex) Member("logical", Text(m_.logicalPins.p[p.logical].h.name));
    if (p.parent != kNoIndex) Member("parent", PinId(p.parent));
    Cons(p.cons);
  }

  // A pin's default id: COMPONENT.PIN under a component, else its name.
  std::string PinId(uint32_t i) const {
    const FPin& p = m_.pins.p[i];
    std::string id;
    // Component U7 and pin A1 give "U7.A1"; a pin with no component gives "A1".
    if (p.component != kNoIndex) (id = Text(m_.comps.p[p.component].h.name)) += '.';
    return id += Text(p.h.name);
  }

  std::string ClassPath(uint32_t i) const {
    std::string path(Text(m_.classes.p[i].h.name));
    // Climbs the parent links and puts each name in front, so a leaf C under B under A gives
    // "A/B/C". The links must end at a class whose parent is kNoIndex.
    for (uint32_t up = m_.classes.p[i].parent; up != kNoIndex; up = m_.classes.p[up].parent)
      path = std::string(Text(m_.classes.p[up].h.name)) + "/" + path;
    return path;
  }

  // The index, then the name where there is one; members after it begin
  // with their comma.
  void Head(const Halvex::detail::Head& h) {
    // No comma comes first, so this has to be the first call after an opening brace.
    Put("\"index\": ");
    Int(h.index);
    if (h.name.len != kNoIndex) Member("name", Text(h.name));
    Fails(m_.FailOf(h.fail));
  }

  void Fails(uint64_t mask) {
    // The first reason is kept, so a later fail list cannot hide a failed write.
    if (mask != 0 && ok_) {
      ok_ = false;
      why_ = "the model has fail lists, which the description writer does not carry";
    }
  }

  void Cons(Range r) {
    Put(", \"constraints\": {");
    for (uint32_t i = r.begin; i < r.begin + r.count; ++i) {
      if (i != r.begin) Put(", ");
      Constraint(i);
    }
    Put("}");
  }

  // A bare value where the description reads back the same code, else the
  // object form.
  void Constraint(uint32_t i) {
    const FCons& c = m_.cons.p[i];
    std::string_view key;
    m_.ConsKey(i, key);
    String(key);
    Put(": ");
    Fails(m_.ConsFail(i));
    // An extra is looked up only for a constraint with flags set, and its rendering counts only if
    // the rendered bit is among them.
    const FConsExtra* extra = c.Flags() != 0 ? m_.ExtraOf(i) : nullptr;
    const bool rendered = extra != nullptr && (c.Flags() & kConsRendered) != 0;
    const int vocabulary = VocabularyCode(key);
    const int code = c.Code();
    // The bare form drops the code, so it is used only where the key's vocabulary code agrees or
    // is 0. With code 2 and vocabulary code 3 the result is {"type": 2, "value": 0.5} rather than
    // 0.5. A rendering also forces the object form, since its text needs a member of its own.
    const bool bare = !rendered && (code == 1 || code == 2 || code == 3 || code == 4 || code == 5) &&
                      (vocabulary == 0 || vocabulary == code);
    if (!bare) {
      Put("{\"type\": ");
      Int(code);
      if (code >= 1 && code <= 5) Put(", \"value\": ");
    }
    // What c.value holds depends on the code: the integer itself for 1, an index into doubles or
    // texts for 2 and 3, and for 4 and 5 an index into lists, whose range then points into ints or
    // doubles.
    switch (code) {
      case 1: Int(static_cast<int32_t>(c.value)); break;
      case 2: Double(m_.doubles.p[c.value]); break;
      case 3: String(Text(m_.texts.p[c.value])); break;
      case 4:
      case 5: {
        const Range l = m_.lists.p[c.value];
        Put("[");
        for (uint32_t k = 0; k < l.count; ++k) {
          if (k) Put(", ");
          if (code == 4)
            Int(m_.ints.p[l.begin + k]);
          else
            Double(m_.doubles.p[l.begin + k]);
        }
        Put("]");
        break;
      }
      // Other codes write no value, and the object then holds the type alone, plus the text if
      // there is a rendering.
      default: break;
    }
    if (!bare) {
      if (rendered) Member("text", Text(extra->rendering));
      Put("}");
    }
  }

  void Member(const char* name, std::string_view value) {
    Put(", \"");
    Put(name);
    Put("\": ");
    String(value);
  }
  void Int(int64_t v) {
    char buf[32];
    Put(std::string_view(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v)))));
  }
  // With a fraction or an exponent, so that it reads back as a double.
  void Double(double v) {
    char buf[40];
    // Seventeen significant digits bring back the same double. A whole number such as 5 comes out
    // as "5" with no mark of its type, and the second format makes it "5.0".
    int n = std::snprintf(buf, sizeof buf, "%.17g", v);
    if (std::strpbrk(buf, ".eEn") == nullptr) n = std::snprintf(buf, sizeof buf, "%.1f", v);
    Put(std::string_view(buf, static_cast<size_t>(n)));
  }
  void String(std::string_view s) {
    Put("\"");
    for (unsigned char ch : s) {
      if (ch == '"' || ch == '\\') {
        const char esc[2] = {'\\', static_cast<char>(ch)};
        Put(std::string_view(esc, 2));
      } else if (ch < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", ch);
        Put(buf);
      } else {
        buf_.push_back(static_cast<char>(ch));
      }
    }
    Put("\"");
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Put(std::string_view s) {
    buf_.append(s.data(), s.size());
    if (buf_.size() >= kFlushAt) Flush();
  }
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size() && ok_) {
      ok_ = false;
      why_ = "cannot write";
    }
    // Cleared after a failed write too, so memory stays bounded while the walk finishes.
    buf_.clear();
  }

  static constexpr size_t kFlushAt = 1 << 20;
  // Borrowed, as is the file: the model must outlive the writer, and the caller closes f.
  const Flat& m_;
  std::FILE* f_;
  std::string buf_;
  bool ok_ = true;
  std::string why_;
};

}  // namespace

bool WriteDescription(const Flat& model, const std::string& path, std::string& error) {
  // Opening truncates an existing file, so after a later failure neither the old nor the new
  // content is left.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path + ": cannot be written";
    return false;
  }
  Writer w(model, f);
  w.Document();
  // The close comes before the result is judged because stdio may hold back bytes until then and
  // report a full disk only here.
  const bool closed = std::fclose(f) == 0;
  if (!w.Ok() || !closed) {
    error = path + ": " + (w.Ok() ? std::string("cannot write") : w.Why());
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace bench
