#pragma once
// Where the game's data files are, and resource paths ("Common/simple_dialog")
// turned into files under it.
#include <string>
#include <string_view>

namespace engine {

// The asset folder: $NORVANE_ASSETS, else an "assets" folder beside or above the
// executable, else the source tree's assets/, else ./assets.
const std::string& AssetRoot();
void SetAssetRoot(std::string dir);

// A resource path is relative, uses '/', and has no empty, "." or ".." parts:
// it can never leave the asset folder.
bool IsSafeResourcePath(std::string_view path);
// AssetRoot()/path + extension (".json"); empty when the path is unsafe.
std::string AssetFile(std::string_view resourcePath, std::string_view extension);
bool ReadTextFile(const std::string& file, std::string& out);

}  // namespace engine
