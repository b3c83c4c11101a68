/*
 * Turns JSON fields into engine values and names into nodes and components. The LoadContext
 * readers throw a LoadError built from `file` and `jsonPath`, so whoever walks the JSON must keep
 * both current before reading a field. Binder works on a node tree instead and is lenient: a part
 * it cannot find is logged and listed, and the reference becomes null. ComponentRegistry creates
 * components from registered factories and stamps them with their type name, which Binder's
 * warnings later print.
 */
#include "engine/core/registry.h"

#include <cstdio>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/pictures.h"

namespace engine {

// An empty jsonPath means the top of the document and prints as "/", so "a.json" with "bad" gives
// "a.json: /: bad".
void LoadContext::Fail(std::string_view what) const {
  throw LoadError(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + std::string(what));
}

// Path "/children/2" with field "size" gives "/children/2/size". An empty path gives "/size", so
// the root needs no special case here.
void LoadContext::FailAt(std::string_view field, std::string_view what) const {
  throw LoadError(file + ": " + jsonPath + "/" + std::string(field) + ": " + std::string(what));
}

// Whole numbers pass too, so 2 reads as 2.0. A key that is present but null is not missing: it
// fails. If `j` is not an object, find returns end and the default is used.
float LoadContext::Float(const nlohmann::json& j, const char* key, float def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number()) FailAt(key, "expected a number");
  return it->get<float>();
}

// Stricter than Float: 2.0 is stored as a floating-point value and is refused, so a fraction is
// never silently cut off.
int LoadContext::Int(const nlohmann::json& j, const char* key, int def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number_integer()) FailAt(key, "expected an integer");
  return it->get<int>();
}

bool LoadContext::Bool(const nlohmann::json& j, const char* key, bool def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_boolean()) FailAt(key, "expected true or false");
  return it->get<bool>();
}

std::string LoadContext::String(const nlohmann::json& j, const char* key, std::string def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_string()) FailAt(key, "expected a string");
  return it->get<std::string>();
}

Vec2 LoadContext::Vector(const nlohmann::json& j, const char* key, Vec2 def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  // The size is tested before the elements are indexed, because operator[] on a const array does
  // not check its range.
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
    FailAt(key, "expected [x, y]");
  return {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

Color LoadContext::Colour(const nlohmann::json& j, const char* key, Color def) const {
  auto it = j.find(key);
  if (it == j.end()) return def;
  Color c;
  if (!ParseColor(*it, c)) FailAt(key, "expected a colour (\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a])");
  return c;
}

// A missing key and an empty string both return "" without any check, so callers must treat "" as
// no resource.
std::string LoadContext::ResourcePath(const nlohmann::json& j, const char* key) const {
  std::string p = String(j, key);
  if (!p.empty() && !IsSafeResourcePath(p))
    FailAt(key, "resource path \"" + p + "\" leaves the asset folder");
  return p;
}

std::string LoadContext::PicturePath(const nlohmann::json& j, const char* key) const {
  std::string p = ResourcePath(j, key);
  // ResourcePath has already refused paths that leave the asset folder, so the picture source is
  // not asked about those.
  if (!p.empty() && !GetPictureSource().Find(p).found)
    FailAt(key, "missing resource \"" + p + "\" (no .svg or .png)");
  return p;
}

// Tries the names first, by exact lower-case match, then hex digits with or without "#". `out` is
// written only on success, so a caller's default survives a false return.
bool ParseColorText(std::string_view t, Color& out) {
  static const struct {
    const char* name;
    Color c;
  } kNames[] = {
      {"white", Color::White()},    {"black", Color::Black()},       {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},      {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
      {"clear", Color::Clear()},    {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}}};
  for (auto& n : kNames)
    if (t == n.name) {
      out = n.c;
      return true;
    }
  if (!t.empty() && t.front() == '#') t.remove_prefix(1);
  if (t.size() != 6 && t.size() != 8) return false;
  // Alpha starts at 255, so six digits give an opaque colour: "#ff8000" becomes 255, 128, 0, 255.
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < t.size() / 2; ++i) {
    unsigned x = 0;
    for (size_t k = 0; k < 2; ++k) {
      char ch = t[i * 2 + k];
      unsigned d;
      if (ch >= '0' && ch <= '9')
        d = static_cast<unsigned>(ch - '0');
      else if (ch >= 'a' && ch <= 'f')
        d = static_cast<unsigned>(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F')
        d = static_cast<unsigned>(ch - 'A' + 10);
      else
        return false;
      // The first digit is the high one: "80" goes from 8 to 8 * 16 + 0 = 128.
      x = x * 16 + d;
    }
    v[i] = x;
  }
  out = Color::FromBytes(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                         static_cast<int>(v[3]));
  return true;
}

bool ParseColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) return ParseColorText(j.get_ref<const std::string&>(), out);
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Three entries leave alpha at 1. The values are taken as they are, with no clamping to 0..1.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      ch[i] = j[i].get<float>();
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  return false;
}

Binder::Binder(Component* owner, const nlohmann::json* refs) : owner_(owner), refs_(refs) {}

// Looks in three places: the explicit path in `refs_`, the owner's descendants, then the wider
// tree. An owner without a node gives null and records nothing as missing.
Node* Binder::Resolve(std::string_view name) {
  Node* self = owner_->node();
  if (!self) return nullptr;
  if (refs_ && refs_->is_object()) {
    auto it = refs_->find(std::string(name));
    if (it != refs_->end() && it->is_string()) {
      Node* n = self->Find(it->get_ref<const std::string&>());
      // An explicit path that fails ends the search. Falling back to the name could bind a
      // different node and hide the wrong path.
      if (!n) Missing(name, "path \"" + it->get<std::string>() + "\" not found");
      return n;
    }
  }
  if (Node* n = self->FindDescendant(name)) return n;
  // Screen parts can sit anywhere in the same scene, not only below the behaviour.
  const Node* top = self;
  while (top->parent() && top->parent()->parent()) top = top->parent();
  // `top` is the ancestor just below the root. For Screen > Scene > menu > ok the climb from ok
  // stops at Scene, so nodes under Persistent are not searched.
  if (Node* n = top->FindDescendant(name)) return n;
  Missing(name, "not found");
  return nullptr;
}

void Binder::operator()(std::string_view name, Node*& ref) {
  ref = Resolve(name);
}

void Binder::Missing(std::string_view name, std::string_view why) {
  missing_.emplace_back(name);
  LogWarning((owner_->typeName().empty() ? std::string("behaviour") : owner_->typeName()) + " on '" +
             (owner_->node() ? owner_->node()->Path() : std::string("?")) + "': screen part '" +
             std::string(name) + "' " + std::string(why));
}

// The registry is filled before it is handed out, and the static makes this happen once.
// RegisterEngineComponents must use the reference it receives, since calling Global() from there
// would re-enter this initialisation. The object is never deleted, so it stays usable while other
// statics are destroyed at exit.
ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry* registry = [] {
    auto* r = new ComponentRegistry();
    RegisterEngineComponents(*r);
    return r;
  }();
  return *registry;
}

// Registering a name again replaces the earlier factory.
void ComponentRegistry::Register(std::string name, Factory factory) {
  factories_[std::move(name)] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories_.find(name);
  if (it == factories_.end()) return nullptr;
  auto c = it->second();
  // The type name is set here, so a component made without the registry does not get one from this
  // step.
  if (c) c->typeName_ = std::string(name);
  return c;
}

bool ComponentRegistry::Has(std::string_view name) const {
  return factories_.find(name) != factories_.end();
}

// The map is ordered, so the names come out sorted.
std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : factories_) out.push_back(k);
  return out;
}

}  // namespace engine
