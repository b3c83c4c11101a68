#pragma once
// Component types by name, so prefabs can attach them, and the helpers their
// Load and Bind methods use.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

class Node;
class World;

// A prefab or scene that cannot be built. The message names the file and the
// JSON path of the offending entry.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadContext {
 public:
  std::string file;      // the file being read
  std::string jsonPath;  // where in it ("/children/2/components/0")
  World* world = nullptr;
  [[noreturn]] void Fail(std::string_view what) const;
  [[noreturn]] void FailAt(std::string_view field, std::string_view what) const;

  // Field readers: a missing key keeps `def`; a wrong type fails naming the field.
  float Float(const nlohmann::json& j, const char* key, float def) const;
  int Int(const nlohmann::json& j, const char* key, int def) const;
  bool Bool(const nlohmann::json& j, const char* key, bool def) const;
  std::string String(const nlohmann::json& j, const char* key, std::string def = {}) const;
  Vec2 Vector(const nlohmann::json& j, const char* key, Vec2 def) const;
  Color Colour(const nlohmann::json& j, const char* key, Color def) const;
  // Picture/prefab path; checked to stay inside the asset folder.
  std::string ResourcePath(const nlohmann::json& j, const char* key) const;
  // A picture path that must exist (assets/<path>.svg or .png): a missing one fails
  // naming the file, the field and the picture.
  std::string PicturePath(const nlohmann::json& j, const char* key) const;
};

// "#rrggbb", "#rrggbbaa", a few names, or [r, g, b(, a)] in 0..1. False if malformed.
bool ParseColor(const nlohmann::json& j, Color& out);
bool ParseColorText(std::string_view text, Color& out);

// Binds a behaviour's references by name before it wakes.
class Binder {
 public:
  Binder(Component* owner, const nlohmann::json* refs);
  void operator()(std::string_view name, Node*& ref);
  template <class T>
  void operator()(std::string_view name, T*& ref) {
    Node* n = Resolve(name);
    ref = n ? n->template GetComponent<T>() : nullptr;
    if (n && !ref) Missing(name, "has no component of the wanted type");
  }
  const std::vector<std::string>& missing() const { return missing_; }
  Node* Resolve(std::string_view name);

 private:
  void Missing(std::string_view name, std::string_view why);
  Component* owner_;
  const nlohmann::json* refs_;
  std::vector<std::string> missing_;
};

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // The process-wide registry: game code and the media library register their
  // types here once at start-up. It knows the engine's own widgets from the start.
  static ComponentRegistry& Global();

  void Register(std::string name, Factory factory);
  template <class T>
  void Register(std::string name) {
    Register(std::move(name), [] { return std::make_unique<T>(); });
  }
  // Null when the name is unknown.
  std::unique_ptr<Component> Create(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

// Registers the engine's own component types (Image, Text, Button, ...).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
