/*
 * Turns JSON prefab and scene files into node trees. Build and BuildScene fetch the parsed file
 * through LoadFile and its cache, and BuildNode then recurses through fields, components and
 * children, loading nested prefabs as it meets them. Errors inside travel as exceptions; the
 * public entry points turn them into an error text and a null or false result. stack_ holds the
 * prefab paths now being built, to catch cycles. The nodes made here are in no world yet, so
 * components wake only once the caller attaches the tree.
 */
#include "engine/core/prefab.h"

#include <algorithm>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Child levels and nested prefabs count together, and the top node has depth 0, so depth 64 still
// passes and 65 fails.
constexpr int kMaxDepth = 64;

// Extends the JSON path used in error messages for one scope: "/children/0" becomes
// "/children/0/rect" and is cut back to its saved length on leaving, also when an exception passes
// through.
struct PathScope {
  LoadContext& ctx;
  size_t saved;
  PathScope(LoadContext& c, std::string_view part) : ctx(c), saved(c.jsonPath.size()) {
    ctx.jsonPath += '/';
    ctx.jsonPath += part;
  }
  ~PathScope() { ctx.jsonPath.resize(saved); }
};
}  // namespace

// Sets file even when reading or parsing fails, so callers can name it. Only parsed files enter
// the cache; a failed one is read again on the next request.
std::shared_ptr<const nlohmann::json> Prefabs::LoadFile(std::string_view resourcePath, std::string& file,
                                                        std::string& error) {
  file = AssetFile(resourcePath, ".json");
  if (file.empty()) {
    error = "resource path \"" + std::string(resourcePath) + "\" is not a valid path inside the asset folder";
    return nullptr;
  }
  auto it = cache_.find(file);
  if (it != cache_.end()) return it->second;
  std::string text;
  if (!ReadTextFile(file, text)) {
    error = file + ": missing resource \"" + std::string(resourcePath) + "\"";
    return nullptr;
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = file + ": malformed JSON at byte " + std::to_string(e.byte);
    return nullptr;
  }
  auto shared = std::make_shared<const nlohmann::json>(std::move(parsed));
  cache_.emplace(file, shared);
  return shared;
}

std::unique_ptr<Node> Prefabs::Build(std::string_view resourcePath, std::string& error) {
  std::string file;
  auto j = LoadFile(resourcePath, file, error);
  if (!j) return nullptr;
  // The prefab's own path goes in first, so that a file naming itself is caught at the first
  // level.
  stack_.assign(1, std::string(resourcePath));
  auto n = BuildFromJson(*j, file, error);
  stack_.clear();
  return n;
}

std::unique_ptr<Node> Prefabs::BuildFromJson(const nlohmann::json& j, const std::string& file,
                                             std::string& error) {
  LoadContext ctx;
  ctx.file = file;
  ctx.world = &world_;
  try {
    return BuildNode(j, ctx, 0);
  } catch (const LoadError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = ctx.file + ": " + (ctx.jsonPath.empty() ? "/" : ctx.jsonPath) + ": " + e.what();
  }
  return nullptr;
}

// Accepts two layouts: an object with a "nodes" array, or a single node object as the whole scene.
// On failure out is left empty, never half filled.
bool Prefabs::BuildScene(std::string_view name, std::vector<std::unique_ptr<Node>>& out, std::string& error) {
  out.clear();
  if (!IsSafeResourcePath(name) || name.find('/') != std::string_view::npos) {
    error = "scene name \"" + std::string(name) + "\" is not a plain name";
    return false;
  }
  std::string file;
  auto j = LoadFile("Scenes/" + std::string(name), file, error);
  if (!j) return false;
  LoadContext ctx;
  ctx.file = file;
  ctx.world = &world_;
  try {
    if (!j->is_object()) ctx.Fail("expected a scene object");
    auto it = j->find("nodes");
    if (it == j->end()) {
      // A null node is an optional prefab that was left out, which does not fail the scene.
      if (auto n = BuildNode(*j, ctx, 0)) out.push_back(std::move(n));
      return true;
    }
    if (!it->is_array()) ctx.FailAt("nodes", "expected an array");
    for (size_t i = 0; i < it->size(); ++i) {
      PathScope scope(ctx, "nodes/" + std::to_string(i));
      if (auto n = BuildNode((*it)[i], ctx, 0)) out.push_back(std::move(n));
    }
    return true;
  } catch (const LoadError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = ctx.file + ": " + (ctx.jsonPath.empty() ? "/" : ctx.jsonPath) + ": " + e.what();
  }
  out.clear();
  return false;
}

// Each missing key keeps the node's present value. On a fresh node that is the default, on an
// instance whatever its prefab set.
void Prefabs::ApplyNodeFields(Node& n, const nlohmann::json& j, LoadContext& ctx, bool isInstance) {
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) ctx.FailAt("name", "expected a string");
    n.SetName(it->get<std::string>());
  }
  if (auto it = j.find("tag"); it != j.end()) n.SetTag(ctx.String(j, "tag"));
  n.SetActive(ctx.Bool(j, "active", n.activeSelf()));
  if (auto it = j.find("sorting"); it != j.end()) {
    n.overrideSorting = true;
    n.sortingOrder = ctx.Int(j, "sorting", 0);
  }
  if (auto it = j.find("rect"); it != j.end()) {
    if (!it->is_object()) ctx.FailAt("rect", "expected an object");
    PathScope scope(ctx, "rect");
    const auto& r = *it;
    RectTransform& t = n.rect;
    // Applied first so that explicit keys can refine it: stretch with a size of (-20, 0) fills the
    // parent's height and stays 20 units narrower.
    if (ctx.Bool(r, "stretch", false)) {
      t.anchorMin = {0, 0};
      t.anchorMax = {1, 1};
      t.sizeDelta = {0, 0};
    }
    t.anchorMin = ctx.Vector(r, "anchorMin", t.anchorMin);
    t.anchorMax = ctx.Vector(r, "anchorMax", t.anchorMax);
    t.pivot = ctx.Vector(r, "pivot", t.pivot);
    t.anchoredPosition = ctx.Vector(r, "pos", t.anchoredPosition);
    t.sizeDelta = ctx.Vector(r, "size", t.sizeDelta);
    t.scale = ctx.Vector(r, "scale", t.scale);
    t.rotation = ctx.Float(r, "rotation", t.rotation);
  }
  (void)isInstance;
}

// Returns null only for an optional prefab that was left out; other problems throw. An instance is
// built from its own file first, and then this entry's fields, components and children are added.
std::unique_ptr<Node> Prefabs::BuildNode(const nlohmann::json& j, LoadContext& ctx, int depth) {
  if (!j.is_object()) ctx.Fail("expected a node object");
  if (depth > kMaxDepth) ctx.Fail("nodes nested too deeply");
  std::unique_ptr<Node> node;
  if (auto it = j.find("prefab"); it != j.end()) {
    // An instance of another prefab, with this entry's fields laid over it.
    std::string path = ctx.ResourcePath(j, "prefab");
    // Catches loops such as A holding B holding A. Using one prefab twice side by side is fine,
    // since its path is popped after each build.
    if (std::find(stack_.begin(), stack_.end(), path) != stack_.end())
      ctx.FailAt("prefab", "\"" + path + "\" contains itself");
    std::string file, err;
    // An optional piece (one that a build may lack) is left out when it cannot be built.
    bool optional = ctx.Bool(j, "optional", false);
    auto pj = LoadFile(path, file, err);
    if (!pj) {
      if (optional) return nullptr;
      ctx.FailAt("prefab", err);
    }
    // A separate context makes errors inside the prefab name that file and a path from its own
    // top.
    LoadContext inner;
    inner.file = file;
    inner.world = ctx.world;
    stack_.push_back(path);
    try {
      node = BuildNode(*pj, inner, depth + 1);
    } catch (const LoadError& e) {
      // Popped on each way out, so that the next sibling sees only the prefabs that really enclose
      // it.
      stack_.pop_back();
      if (optional) {
        LogWarning("optional prefab left out: " + std::string(e.what()));
        return nullptr;
      }
      // Name where the instance sits as well as what is wrong inside it.
      ctx.FailAt("prefab", e.what());
    } catch (...) {
      // Being optional forgives only a LoadError or a file that cannot be loaded; other exceptions
      // pass on.
      stack_.pop_back();
      throw;
    }
    stack_.pop_back();
    if (!node) ctx.FailAt("prefab", "\"" + path + "\" is empty");
    ApplyNodeFields(*node, j, ctx, true);
  } else {
    node = std::make_unique<Node>("Node");
    ApplyNodeFields(*node, j, ctx, false);
  }
  // These come after the components the prefab already has and replace none of them; the same
  // holds for children below.
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) ctx.FailAt("components", "expected an array");
    auto& registry = ComponentRegistry::Global();
    for (size_t i = 0; i < it->size(); ++i) {
      PathScope scope(ctx, "components/" + std::to_string(i));
      const auto& cj = (*it)[i];
      if (!cj.is_object()) ctx.Fail("expected a component object");
      auto t = cj.find("type");
      if (t == cj.end() || !t->is_string()) ctx.FailAt("type", "missing component type");
      const std::string& type = t->get_ref<const std::string&>();
      auto comp = registry.Create(type);
      if (!comp) ctx.FailAt("type", "unknown component type \"" + type + "\"");
      // Set ahead of AddComponent so that Load can already reach its node.
      comp->node_ = node.get();
      comp->Load(cj, ctx);
      if (auto r = cj.find("refs"); r != cj.end()) {
        if (!r->is_object()) ctx.FailAt("refs", "expected an object of name: path");
        comp->refs_ = std::make_shared<const nlohmann::json>(*r);
      }
      // Written directly, not through SetEnabled: the component has not woken, so no callback is
      // due.
      if (cj.contains("enabled")) comp->enabled_ = ctx.Bool(cj, "enabled", true);
      node->AddComponent(std::move(comp));
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) ctx.FailAt("children", "expected an array");
    for (size_t i = 0; i < it->size(); ++i) {
      PathScope scope(ctx, "children/" + std::to_string(i));
      auto child = BuildNode((*it)[i], ctx, depth + 1);
      // Array order becomes drawing order, with later entries on top.
      if (child) node->AddChild(std::move(child));
    }
  }
  // Can only switch the flag on: an instance that says false keeps a true from its prefab.
  if (ctx.Bool(j, "persistent", false)) node->persistent_ = true;
  return node;
}

}  // namespace engine
