/*
 * Locates the asset folder and turns resource names into file paths beneath it. The search runs
 * once, on the first use of Root, and SetAssetRoot replaces its result for later lookups.
 * AssetFile returns an empty string for a name that IsSafeResourcePath refuses.
 */
#include "engine/core/assets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;
namespace {

// The environment variable wins, then the nearest match walking up from the executable, then the
// source tree if compiled in, and last a path relative to the working directory.
std::string FindAssetRoot() {
  if (const char* env = std::getenv("NORVANE_ASSETS"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets" / "Scenes", ec)) return (dir / "assets").string();
      if (fs::is_directory(dir / "share" / "norvane" / "assets", ec))
        return (dir / "share" / "norvane" / "assets").string();
      // The root directory is its own parent, so without this break the walk would never end.
      if (dir == dir.root_path()) break;
    }
  }
#ifdef NORVANE_SOURCE_DIR
  if (fs::is_directory(fs::path(NORVANE_SOURCE_DIR) / "assets", ec))
    return (fs::path(NORVANE_SOURCE_DIR) / "assets").string();
#endif
  return "assets";
}

std::string& Root() {
  static std::string root = FindAssetRoot();
  return root;
}

}  // namespace

const std::string& AssetRoot() {
  return Root();
}
void SetAssetRoot(std::string dir) {
  Root() = std::move(dir);
}

bool IsSafeResourcePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  // Allowing start to equal the size catches a trailing slash: "Sounds/" leaves an empty last part
  // and is refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string AssetFile(std::string_view resourcePath, std::string_view extension) {
  if (!IsSafeResourcePath(resourcePath)) return {};
  std::string f = AssetRoot();
  f += '/';
  f += resourcePath;
  f += extension;
  return f;
}

bool ReadTextFile(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  // On failure to open, `out` keeps its previous contents.
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace engine
