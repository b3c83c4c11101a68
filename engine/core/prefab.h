#pragma once
// Prefabs and scenes: JSON files under the asset folder that describe a tree of
// nodes with their components (format: docs/engine.md).
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;
class World;
class LoadContext;

class Prefabs {
 public:
  explicit Prefabs(World& world) : world_(world) {}
  // Builds the prefab at `resourcePath` as a detached tree (no lifecycle yet).
  // Null with `error` naming the file and JSON path when it cannot be built.
  std::unique_ptr<Node> Build(std::string_view resourcePath, std::string& error);
  // Builds from JSON already in memory; `file` names it in errors.
  std::unique_ptr<Node> BuildFromJson(const nlohmann::json& j, const std::string& file, std::string& error);
  // Builds the scene file Scenes/<name>.json: {"nodes": [node, ...]} (or one node).
  bool BuildScene(std::string_view name, std::vector<std::unique_ptr<Node>>& out, std::string& error);
  // Parsed files are kept; forget them (after editing files on disk).
  void ClearCache() { cache_.clear(); }

 private:
  std::shared_ptr<const nlohmann::json> LoadFile(std::string_view resourcePath, std::string& file,
                                                 std::string& error);
  std::unique_ptr<Node> BuildNode(const nlohmann::json& j, LoadContext& ctx, int depth);
  void ApplyNodeFields(Node& n, const nlohmann::json& j, LoadContext& ctx, bool isInstance);

  World& world_;
  std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> cache_;
  std::vector<std::string> stack_;  // prefabs being built, to refuse cycles
};

}  // namespace engine
