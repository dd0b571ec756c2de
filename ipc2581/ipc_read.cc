// The element handlers. Each element gets a tag from its parent's tag and
// its own local name; an element the design does not use is Skip, and so is
// everything inside it.
#include "ipc_read.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include <expat.h>

namespace vorn_ipc {

namespace {

// XML 1.0 does not allow this character in a document, so it cannot occur inside a name or a
// namespace and the split is unambiguous.
constexpr char kNamespaceSeparator = '\x01';
constexpr std::string_view kNamespace = "http://webstds.ipc.org/2581";

// A tag stands for an element at one position, not for a name: PinRef has three tags, one for each
// parent it is read under, while Property shares one tag under its three parents.
enum class Tag : uint8_t {
  None,  // above the root
  Skip,
  Root, Ecad, CadHeader, PropertySet, General, Dielectric, Impedance, Property, Coupled,
  CadData, Layer, LayerSetRef, Stackup, Group, StackupLayer, StackupSetRef,
  Step, Package, Pin, Component, LogicalNet, NetPinRef, NetSetRef,
  LayerFeature, Set, SetPad, PadPinRef, PadStack, LayerPad, LayerPadPinRef,
};

// Looks at the parent first, so a known name in an unexpected place is Skip. A new element needs a
// case here under its parent as well as one in Fill, and one in End if it leaves state open.
Tag ChildTag(Tag parent, std::string_view name) {
  switch (parent) {
    case Tag::Root: return name == "Ecad" ? Tag::Ecad : Tag::Skip;
    case Tag::Ecad:
      if (name == "CadHeader") return Tag::CadHeader;
      return name == "CadData" ? Tag::CadData : Tag::Skip;
    case Tag::CadHeader: return name == "Spec" ? Tag::PropertySet : Tag::Skip;
    case Tag::PropertySet:
      if (name == "General") return Tag::General;
      if (name == "Dielectric") return Tag::Dielectric;
      return name == "Impedance" ? Tag::Impedance : Tag::Skip;
    case Tag::General:
    case Tag::Dielectric: return name == "Property" ? Tag::Property : Tag::Skip;
    case Tag::Impedance:
      if (name == "Property") return Tag::Property;
      return name == "EdgeCoupled" || name == "BroadsideCoupled" ? Tag::Coupled : Tag::Skip;
    case Tag::CadData:
      if (name == "Layer") return Tag::Layer;
      if (name == "Stackup") return Tag::Stackup;
      return name == "Step" ? Tag::Step : Tag::Skip;
    case Tag::Layer: return name == "SpecRef" ? Tag::LayerSetRef : Tag::Skip;
    case Tag::Stackup: return name == "StackupGroup" ? Tag::Group : Tag::Skip;
    case Tag::Group: return name == "StackupLayer" ? Tag::StackupLayer : Tag::Skip;
    case Tag::StackupLayer: return name == "SpecRef" ? Tag::StackupSetRef : Tag::Skip;
    case Tag::Step:
      if (name == "Package") return Tag::Package;
      if (name == "Component") return Tag::Component;
      if (name == "LogicalNet") return Tag::LogicalNet;
      if (name == "LayerFeature") return Tag::LayerFeature;
      return name == "PadStack" ? Tag::PadStack : Tag::Skip;
    case Tag::Package: return name == "Pin" ? Tag::Pin : Tag::Skip;
    case Tag::LogicalNet:
      if (name == "PinRef") return Tag::NetPinRef;
      return name == "SpecRef" ? Tag::NetSetRef : Tag::Skip;
    case Tag::LayerFeature: return name == "Set" ? Tag::Set : Tag::Skip;
    case Tag::Set: return name == "Pad" ? Tag::SetPad : Tag::Skip;
    case Tag::SetPad: return name == "PinRef" ? Tag::PadPinRef : Tag::Skip;
    case Tag::PadStack: return name == "LayerPad" ? Tag::LayerPad : Tag::Skip;
    case Tag::LayerPad: return name == "PinRef" ? Tag::LayerPadPinRef : Tag::Skip;
    // Tags without a case of their own, such as Pin, Component, Property and the references, keep
    // no children. None does not get here, since Start handles the root itself.
    default: return Tag::Skip;
  }
}

// The match is exact, case included: "no net" would be taken as the name of a net.
bool IsNoNet(std::string_view name) { return name.empty() || name == "No Net"; }

}  // namespace

// Expat's user data, shared by all the handlers. The pointers below lead into doc's containers and
// are null outside their element. Map entries keep their address when the map grows, and a
// vector's last entry is pointed to only while nothing else can be appended to that vector.
struct Reader::State {
  Document& doc;
  Warnings& warnings;
  Limits limits;
  XML_Parser parser = nullptr;
  // One tag for each open element down to the innermost Skip. Elements inside a Skip are not
  // pushed, so the true depth is stack.size() + skipDepth.
  std::vector<Tag> stack;
  size_t skipDepth = 0;  // elements open inside the innermost Skip on the stack
  uint64_t elements = 0;
  // Bytes of character data since the last start or end tag.
  size_t textRun = 0;
  // Once set, the handlers do nothing more, and Check turns the failure into an exception.
  bool failed = false;
  std::string failure;

  // What the open elements are filling.
  PropertySet* propertySet = nullptr;
  // Set by the open General, Dielectric or Impedance; tells Property which field its value belongs
  // to.
  enum class Block { None, Material, DielectricConstant, LossTangent, Impedance } block = Block::None;
  std::optional<Impedance> impedance;  // the open Impedance, until it ends
  LayerDef* layer = nullptr;
  Stackup* stackup = nullptr;
  StackupGroup* group = nullptr;
  StackupLayer* stackupLayer = nullptr;
  Package* package = nullptr;
  std::unordered_map<std::string, size_t> packagePins;  // number -> place in the open package
  int netSource = -1;       // the open LogicalNet, Set or PadStack's source
  // Signed and 64 bits wide, so that -1 fits beside the whole range of the uint32_t indices.
  int64_t net = -1;         // its net in that source; -1: no net
  NetSource* logicalNet = nullptr;

  State(Document& d, Warnings& w, const Limits& l) : doc(d), warnings(w), limits(l) {}

  // Expat counts lines from 1 but columns from 0, hence the + 1. Within a handler this is where
  // the current event begins, such as the '<' of a start tag.
  Place Here() const {
    return Place{XML_GetCurrentLineNumber(parser), XML_GetCurrentColumnNumber(parser) + 1};
  }
  // Records the failure instead of throwing, because the caller may be a handler with expat's C
  // frames beneath it. Only the first reason is kept, and the stop is final: XML_FALSE means the
  // parse cannot be resumed.
  void Fail(const std::string& reason) {
    if (failed) return;
    failed = true;
    failure = warnings.At(Here(), reason);
    XML_StopParser(parser, XML_FALSE);
  }
  void Warn(const char* kind, const std::string& what) { warnings.Add(kind, Here(), what); }

  // Expat passes names and values alternately, ended by a null name. A prefixed attribute arrives
  // with its namespace in front, so only unprefixed ones match here.
  static const char* Attr(const XML_Char** atts, const char* name) {
    for (const XML_Char** a = atts; *a != nullptr; a += 2)
      if (std::strcmp(a[0], name) == 0) return a[1];
    return nullptr;
  }
  // Keeps an absent attribute (nullopt) apart from one that is present but empty; Text makes both
  // an empty string.
  static std::optional<std::string> Opt(const XML_Char** atts, const char* name) {
    const char* v = Attr(atts, name);
    return v == nullptr ? std::nullopt : std::optional<std::string>(v);
  }
  static std::string Text(const XML_Char** atts, const char* name) {
    const char* v = Attr(atts, name);
    return v == nullptr ? std::string() : std::string(v);
  }

  bool CheckAttributes(const XML_Char** atts) {
    size_t n = 0;
    for (const XML_Char** a = atts; *a != nullptr; a += 2) {
      // Counted before the comparison, so with the default limit 256 attributes pass and the 257th
      // fails.
      if (++n > limits.attributes) {
        Fail("more than " + std::to_string(limits.attributes) + " attributes on one element");
        return false;
      }
      if (std::strlen(a[1]) > limits.attributeBytes) {
        Fail("an attribute value longer than " + std::to_string(limits.attributeBytes) + " bytes");
        return false;
      }
    }
    return true;
  }

  // Takes the name as expat joins it, namespace, separator, local name, and splits it at the
  // separator. A wrong root name fails the parse, while a doubtful namespace or revision only
  // gives a warning.
  void Root(std::string_view full, const XML_Char** atts) {
    const size_t sep = full.find(kNamespaceSeparator);
    const std::string_view local = sep == std::string_view::npos ? full : full.substr(sep + 1);
    const std::string_view ns = sep == std::string_view::npos ? std::string_view() : full.substr(0, sep);
    if (local != "IPC-2581") {
      Fail("not an IPC-2581 file: the root element is <" + std::string(local) + ">");
      return;
    }
    if (ns.empty())
      Warn("namespace", "the root has no namespace; read as " + std::string(kNamespace));
    else if (ns != kNamespace)
      Warn("namespace", "the root's namespace is " + std::string(ns) + ", not " + std::string(kNamespace) + "; read the same");
    doc.rootPlace = Here();
    // Kept as written even when it is not a known revision; the warning does not change it.
    doc.revision = Text(atts, "revision");
    if (doc.revision != "B" && doc.revision != "B1" && doc.revision != "C")
      Warn("revision", doc.revision.empty() ? std::string("no revision; read as C")
                                            : "revision \"" + doc.revision + "\" is not B, B1 or C; read as C");
  }

  // Finds or adds the net in the list of its source (0 LogicalNet, 1 Set, 2 PadStack) and makes it
  // the current one for the PinRefs inside. For a name that means no net, net stays -1 and
  // AddPinRef drops those references.
  void OpenNet(int source, const std::string& name, const XML_Char** atts) {
    netSource = source;
    net = -1;
    logicalNet = nullptr;
    if (IsNoNet(name)) return;
    NetList& list = doc.netSources[source];
    // Found first: a net is named again on every layer, and emplace would make its node each time.
    auto it = list.byName.find(name);
    if (it == list.byName.end()) {
      // The index is the list's size before the push_back, so byName and nets must grow together.
      // The first name gets 0 and the second 1; the first name seen again gives 0, adds nothing
      // and keeps the place of its first mention.
      it = list.byName.emplace(name, static_cast<uint32_t>(list.nets.size())).first;
      list.nets.push_back(NetSource{name, std::nullopt, {}, Here()});
    }
    net = it->second;
    // Only a LogicalNet carries a pair and property sets. The pointer holds while the element is
    // open, because this source's list grows only when another LogicalNet starts.
    if (source == 0) {
      logicalNet = &list.nets[it->second];
      const auto pair = Opt(atts, "netPair");
      if (pair && !pair->empty()) {
        // The first pair that is not empty wins. The same pair given again passes silently; a
        // different one gives a warning.
        if (!logicalNet->netPair) logicalNet->netPair = pair;
        else if (*logicalNet->netPair != *pair)
          Warn("net pair", "net \"" + name + "\" is given the pair \"" + *pair + "\" after \"" + *logicalNet->netPair +
                               "\"; it keeps \"" + *logicalNet->netPair + "\"");
      }
    }
  }

  void AddPinRef(const XML_Char** atts) {
    // Tested before the attributes, so a PinRef under no net gives no warning even when it is
    // incomplete.
    if (net < 0 || netSource < 0) return;
    const auto component = Opt(atts, "componentRef");
    const auto pin = Opt(atts, "pin");
    // Only absence counts here; an attribute that is present but empty is stored as it is.
    if (!component || !pin) {
      Warn("pin reference", "a PinRef without componentRef or pin is left out");
      return;
    }
    doc.netSources[netSource].pins.push_back(PinRef{static_cast<uint32_t>(net), *component, *pin, Here()});
  }

  void AddPropertySetRef(PropertySetRefs& refs, const XML_Char** atts) {
    const auto id = Opt(atts, "id");
    if (!id) {
      Warn("spec reference", "a SpecRef without id is left out");
      return;
    }
    // ids and places are parallel: entry i of one belongs to entry i of the other, so both are
    // appended or neither.
    refs.ids.push_back(*id);
    refs.places.push_back(Here());
  }

  // The limits every element is held to, skipped or not.
  bool Admit(const XML_Char** atts) {
    // Skipped elements count too, since SkipStart also calls this. Exactly limits.elements are
    // allowed.
    if (++elements > limits.elements) {
      Fail("more than " + std::to_string(limits.elements) + " elements");
      return false;
    }
    // Counts the elements already open, before this one is added: with a depth of 256, the 256th
    // level passes and the 257th fails.
    if (stack.size() + skipDepth >= limits.depth) {
      Fail("elements nested deeper than " + std::to_string(limits.depth));
      return false;
    }
    textRun = 0;
    return CheckAttributes(atts);
  }

  // The element's name inside the IPC namespace (or in none); null for one
  // of another namespace. Expat gives "URI\x01local" for a namespaced name.
  static const char* LocalName(const XML_Char* name) {
    // The separator must follow directly, or a longer namespace that merely begins with the IPC
    // one would match. Such a name still contains a separator, so the last line returns null for
    // it.
    if (std::strncmp(name, kNamespace.data(), kNamespace.size()) == 0 && name[kNamespace.size()] == kNamespaceSeparator)
      return name + kNamespace.size() + 1;
    return std::strchr(name, kNamespaceSeparator) == nullptr ? name : nullptr;
  }

  // The tag is pushed before Fill runs because Fill may turn the top of the stack into Skip, as
  // for a Set without a net.
  void Start(const XML_Char* name, const XML_Char** atts) {
    if (!Admit(atts)) return;
    const Tag parent = stack.empty() ? Tag::None : stack.back();
    if (parent == Tag::None) {
      Root(name, atts);
      stack.push_back(Tag::Root);
      return;
    }
    // Elements of another namespace than the root's IPC one are not ours.
    const char* local = LocalName(name);
    const Tag tag = local == nullptr ? Tag::Skip : ChildTag(parent, local);
    stack.push_back(tag);
    Fill(tag, atts);
    // Looks at the stack rather than at tag, to catch an element that Fill has just turned into
    // Skip.
    if (stack.back() == Tag::Skip) EnterSkip();
  }

  // What an element of the design fills in.
  void Fill(Tag tag, const XML_Char** atts) {
    // Relies on ChildTag for nesting: a Group is seen only inside a Stackup and a StackupLayer
    // only inside a Group, so those pointers are used without a null test. Pointers left null by a
    // repeated definition are tested.
    switch (tag) {
      case Tag::CadHeader: {
        const auto units = Opt(atts, "units");
        // The first CadHeader that has units decides; one without the attribute leaves the choice
        // to a later one.
        if (units && !doc.units) {
          doc.units = units;
          doc.unitsPlace = Here();
        }
        break;
      }
      case Tag::PropertySet: {
        const std::string setName = Text(atts, "name");
        const auto [it, added] = doc.propertySets.emplace(setName, PropertySet());
        // Null for a repeated Spec, which makes Property and the Impedance case ignore everything
        // inside it.
        propertySet = added ? &it->second : nullptr;
        if (!added) Warn("repeated spec", "Spec \"" + setName + "\" is defined again; the first counts");
        break;
      }
      case Tag::General:
        // For another type the block is None, and the Property children are passed over.
        block = Text(atts, "type") == "MATERIAL" ? Block::Material : Block::None;
        break;
      case Tag::Dielectric: {
        const std::string type = Text(atts, "type");
        block = type == "DIELECTRIC_CONSTANT" ? Block::DielectricConstant
                : type == "LOSS_TANGENT"      ? Block::LossTangent
                                              : Block::None;
        break;
      }
      case Tag::Impedance:
        block = Block::Impedance;
        impedance.reset();
        // With nothing to fill, or an impedance already stored, the optional stays empty, and the
        // Coupled and Property children then find nothing to change.
        if (propertySet == nullptr || propertySet->impedance) break;
        impedance.emplace();
        impedance->place = Here();
        // In this form the type is not looked at. As value is now set, Property children are
        // ignored too.
        if (const auto value = Opt(atts, "value")) {  // the attribute form (revision C)
          impedance->value = value;
          impedance->tolPlus = Opt(atts, "tolPlus");
          impedance->tolMinus = Opt(atts, "tolMinus");
          impedance->tolPercent = Text(atts, "tolPercent") == "true" || Text(atts, "tolPercent") == "1";
        } else if (Text(atts, "type") != "IMPEDANCE") {  // the property form (B1) needs its type
          impedance.reset();
        }
        break;
      case Tag::Property:
        Property(atts);
        break;
      case Tag::Coupled:
        // May come before or after the Property with the value, because the impedance is stored
        // only when its element ends.
        if (impedance) impedance->differential = true;
        break;
      case Tag::Layer: {
        const std::string layerName = Text(atts, "name");
        const auto [it, added] = doc.layers.emplace(layerName, LayerDef{Text(atts, "layerFunction"), {}, Here()});
        layer = added ? &it->second : nullptr;
        // layers is unordered, so the file's order is kept separately, one entry for each distinct
        // name.
        if (added) doc.layerOrder.push_back(layerName);
        else Warn("repeated layer", "Layer \"" + layerName + "\" is defined again; the first counts");
        break;
      }
      case Tag::LayerSetRef:
        if (layer != nullptr) AddPropertySetRef(layer->propertySets, atts);
        break;
      case Tag::Stackup:
        // The pointer taken next would dangle after another push_back, but a Stackup cannot open
        // inside a Stackup, and End clears the pointer first. Groups and their layers work the
        // same way.
        doc.stackups.push_back(Stackup{Text(atts, "name"), Opt(atts, "overallThickness"), {}, Here()});
        stackup = &doc.stackups.back();
        break;
      case Tag::Group:
        stackup->groups.push_back(StackupGroup{Text(atts, "name"), Opt(atts, "thickness"), {}});
        group = &stackup->groups.back();
        break;
      case Tag::StackupLayer:
        group->layers.push_back(
            StackupLayer{Text(atts, "layerOrGroupRef"), Opt(atts, "thickness"), Opt(atts, "sequence"), {}, Here()});
        stackupLayer = &group->layers.back();
        break;
      case Tag::StackupSetRef:
        AddPropertySetRef(stackupLayer->propertySets, atts);
        break;
      case Tag::Step:
        doc.stepStackupRefs.push_back(Text(atts, "stackupRef"));
        break;
      case Tag::Package: {
        const std::string packageName = Text(atts, "name");
        // After a repeated name package is null, so the second definition's pins are not merged
        // into the first.
        const auto [it, added] = doc.packages.emplace(packageName, Package());
        package = added ? &it->second : nullptr;
        packagePins.clear();
        if (!added) Warn("repeated package", "Package \"" + packageName + "\" is defined again; the first counts");
        break;
      }
      case Tag::Pin:
        if (package != nullptr) PackagePinOf(atts);
        break;
      case Tag::Component: {
        const auto refDes = Opt(atts, "refDes");
        if (!refDes || refDes->empty()) {
          Warn("component without refDes", "a Component without refDes is left out");
          break;
        }
        // Duplicates are not looked for: two Components with one refDes give two entries.
        doc.components.push_back(Component{*refDes, Text(atts, "packageRef"), Text(atts, "mountType"), Here()});
        break;
      }
      case Tag::LogicalNet:
        OpenNet(0, Text(atts, "name"), atts);
        break;
      case Tag::NetSetRef:
        if (logicalNet != nullptr) AddPropertySetRef(logicalNet->propertySets, atts);
        break;
      case Tag::Set:
        // A Set whose net is "No Net" has the attribute, so it is not skipped; its PinRefs are
        // read and dropped for want of a net.
        if (const auto setNet = Opt(atts, "net")) OpenNet(1, *setNet, atts);
        else stack.back() = Tag::Skip;  // a Set of no net: only geometry
        break;
      case Tag::PadStack:
        if (const auto stackNet = Opt(atts, "net")) OpenNet(2, *stackNet, atts);
        else stack.back() = Tag::Skip;
        break;
      // The enclosing LogicalNet, Set or PadStack has already set netSource and net, so one call
      // serves all three positions.
      case Tag::NetPinRef:
      case Tag::PadPinRef:
      case Tag::LayerPadPinRef:
        AddPinRef(atts);
        break;
      // Containers such as CadData, LayerFeature or LayerPad store nothing themselves; their tags
      // only carry the position down to their children.
      default:
        break;
    }
  }

  void Property(const XML_Char** atts) {
    if (propertySet == nullptr) return;
    switch (block) {
      case Block::Material:
        // The first Property that has the attribute counts. One without it does not use up the
        // place, so a following one can still fill it.
        if (!propertySet->material)
          if (const char* text = Attr(atts, "text")) propertySet->material = std::string(text);
        break;
      case Block::DielectricConstant:
        if (!propertySet->dielectricConstant)
          if (const char* value = Attr(atts, "value")) propertySet->dielectricConstant = std::string(value);
        break;
      case Block::LossTangent:
        if (!propertySet->lossTangent)
          if (const char* value = Attr(atts, "value")) propertySet->lossTangent = std::string(value);
        break;
      case Block::Impedance:
        // Value and tolerances are taken from the same element, so tolerances of a later Property
        // are never mixed with an earlier value.
        if (impedance && !impedance->value)
          if (const char* value = Attr(atts, "value")) {
            impedance->value = std::string(value);
            impedance->tolPlus = Opt(atts, "tolPlus");
            impedance->tolMinus = Opt(atts, "tolMinus");
            impedance->tolPercent = Text(atts, "tolPercent") == "true" || Text(atts, "tolPercent") == "1";
            // Moves the place from the Impedance element to the Property that gave the value.
            impedance->place = Here();
          }
        break;
      case Block::None:
        break;
    }
  }

  void PackagePinOf(const XML_Char** atts) {
    const auto number = Opt(atts, "number");
    if (!number) {
      Warn("pin without number", "a package Pin without number is left out");
      return;
    }
    // The map spares a search through the pins. The first Pin with a number decides its mechanical
    // flag and mount type.
    const auto [it, added] = packagePins.emplace(*number, package->pins.size());
    if (!added) return;  // the same number again: one pin
    package->pins.push_back(PackagePin{*number, Text(atts, "electricalType") == "MECHANICAL", Text(atts, "mountType")});
  }

  // Undoes what Fill opened for the element on top of the stack, so that a later element cannot
  // write into one that has ended.
  void End() {
    const Tag tag = stack.back();
    stack.pop_back();
    textRun = 0;
    switch (tag) {
      case Tag::PropertySet: propertySet = nullptr; break;
      case Tag::General:
      case Tag::Dielectric: block = Block::None; break;
      case Tag::Impedance:
        // An Impedance that ends without a value is dropped, which leaves the place open for a
        // later one in the same Spec.
        if (impedance && impedance->value && propertySet != nullptr && !propertySet->impedance) propertySet->impedance = std::move(impedance);
        // Needed even after the move: a moved-from optional still counts as holding a value.
        impedance.reset();
        block = Block::None;
        break;
      case Tag::Layer: layer = nullptr; break;
      case Tag::Stackup: stackup = nullptr; break;
      case Tag::Group: group = nullptr; break;
      case Tag::StackupLayer: stackupLayer = nullptr; break;
      case Tag::Package: package = nullptr; packagePins.clear(); break;
      case Tag::LogicalNet:
      case Tag::Set:
      case Tag::PadStack:
        // Without this reset, a PinRef could be added to a net whose element has already closed.
        netSource = -1;
        net = -1;
        logicalNet = nullptr;
        break;
      default: break;
    }
  }

  // Inside a skipped element nothing is kept: its descendants are only
  // counted and held to the limits, by handlers that do nothing else.
  void EnterSkip() {
    // The skipped element itself is not counted here. If it holds a child with a child of its own,
    // skipDepth goes 1, 2, 1, 0, and the next end tag is the skipped element's.
    skipDepth = 0;
    XML_SetElementHandler(parser, SkipStart, SkipEnd);
  }
  // Static, since expat calls plain functions with the user data as first argument. They are
  // defined after Guarded, which needs State to be complete.
  static void XMLCALL OnStart(void* d, const XML_Char* name, const XML_Char** atts);
  static void XMLCALL OnEnd(void* d, const XML_Char*);
  static void XMLCALL SkipStart(void* d, const XML_Char*, const XML_Char** atts);
  static void XMLCALL SkipEnd(void* d, const XML_Char*);

  // Expat may deliver one text in several calls, so the lengths are added up. The text itself is
  // not stored.
  void Characters(int length) {
    textRun += static_cast<size_t>(length);
    if (textRun > limits.textBytes) Fail("a text longer than " + std::to_string(limits.textBytes) + " bytes");
  }
};

namespace {

// Wraps each handler body so that no exception passes through expat's C code. The test of failed
// matters because expat may still make a few calls after XML_StopParser.
template <typename F>
void Guarded(void* data, F&& f) {
  auto* s = static_cast<Reader::State*>(data);
  if (s->failed) return;
  try {
    f(*s);
  } catch (const std::bad_alloc&) {
    s->Fail("out of memory");
  } catch (const std::exception& e) {
    s->Fail(e.what());
  }
}

}  // namespace

void Reader::State::OnStart(void* d, const XML_Char* name, const XML_Char** atts) {
  Guarded(d, [&](State& s) { s.Start(name, atts); });
}

void Reader::State::OnEnd(void* d, const XML_Char*) {
  Guarded(d, [](State& s) { s.End(); });
}

void Reader::State::SkipStart(void* d, const XML_Char*, const XML_Char** atts) {
  Guarded(d, [&](State& s) {
    // Raised only for an admitted element; a refused one has already stopped the parse.
    if (s.Admit(atts)) ++s.skipDepth;
  });
}

void Reader::State::SkipEnd(void* d, const XML_Char*) {
  Guarded(d, [](State& s) {
    s.textRun = 0;
    if (s.skipDepth > 0) {
      --s.skipDepth;
      return;
    }
    // Puts the normal handlers back, then lets End pop the Skip tag that was left on the stack
    // when skipping began.
    XML_SetElementHandler(s.parser, OnStart, OnEnd);  // the skipped element itself ends
    s.End();
  });
}

// Keeps references to doc and warnings, so both must outlive the Reader.
Reader::Reader(Document& doc, Warnings& warnings, const Limits& limits)
    : s_(std::make_unique<State>(doc, warnings, limits)) {
  s_->parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  // The destructor does not run when a constructor throws, but here there is no parser to free
  // yet.
  if (s_->parser == nullptr) throw std::bad_alloc();
  XML_SetUserData(s_->parser, s_.get());
  XML_SetParamEntityParsing(s_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(s_->parser, State::OnStart, State::OnEnd);
  XML_SetCharacterDataHandler(s_->parser, [](void* d, const XML_Char*, int length) {
    Guarded(d, [&](State& s) { s.Characters(length); });
  });
  // Expat calls this before it reads the declarations inside the DOCTYPE, so the parse stops ahead
  // of them.
  XML_SetStartDoctypeDeclHandler(s_->parser, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Guarded(d, [&](State& s) { s.Fail("a DOCTYPE is refused: no DTD or entity is ever read"); });
  });
  // Declarations occur only within a DOCTYPE. Should both handlers run, Fail keeps the first
  // reason, the DOCTYPE one.
  XML_SetEntityDeclHandler(s_->parser, [](void* d, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                          const XML_Char*, const XML_Char*, const XML_Char*) {
    Guarded(d, [&](State& s) { s.Fail("an entity declaration is refused"); });
  });
}

Reader::~Reader() {
  // Runs before s_ is destroyed, so the parser goes before the state it points to.
  if (s_->parser != nullptr) XML_ParserFree(s_->parser);
}

// Includes the skipped elements.
uint64_t Reader::Elements() const { return s_->elements; }

// Runs after each parse call, outside expat's frames, where throwing is possible.
void Reader::Check(int status) {
  State& s = *s_;
  // Tested first: after XML_StopParser expat reports only that parsing was aborted, which would
  // hide the recorded reason.
  if (s.failed) throw Refused(s.failure);
  if (status == XML_STATUS_OK) return;
  const XML_Error code = XML_GetErrorCode(s.parser);
  std::string reason = XML_ErrorString(code);
  if (code == XML_ERROR_NO_MEMORY) reason = "out of memory";
  else if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR)
    reason = "the file ends early (" + reason + ")";
  else
    reason = "not well-formed XML (" + reason + ")";
  throw Refused(s.warnings.At(s.Here(), reason));
}

void Reader::Feed(const char* data, size_t size, bool last) {
  constexpr size_t kPiece = size_t{1} << 30;  // XML_Parse takes an int length
  // Runs at least once, so that an empty last piece still tells expat that the file has ended.
  do {
    const size_t n = size < kPiece ? size : kPiece;
    // With last set, 2.5 GiB goes in as 1, 1 and 0.5 GiB, and only the third call is final.
    const bool final = last && n == size;
    Check(XML_Parse(s_->parser, data, static_cast<int>(n), final ? XML_TRUE : XML_FALSE));
    data += n;
    size -= n;
  } while (size > 0);
}

// The memory belongs to the parser. Call this before each Parse, and do not keep the pointer
// beyond it.
char* Reader::Buffer(size_t size) {
  if (size > (size_t{1} << 30)) throw std::length_error("a read piece larger than 1 GiB");
  void* buffer = XML_GetBuffer(s_->parser, static_cast<int>(size));
  if (buffer == nullptr) throw Refused(s_->warnings.At(s_->Here(), "out of memory"));
  return static_cast<char*>(buffer);
}

// n must not exceed the size asked of the preceding Buffer call; nothing here compares them. It
// may be 0 with last set, to end the file.
void Reader::Parse(size_t n, bool last) {
  Check(XML_ParseBuffer(s_->parser, static_cast<int>(n), last ? XML_TRUE : XML_FALSE));
}

}  // namespace vorn_ipc
