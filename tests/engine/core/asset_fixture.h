#pragma once
// A throw-away asset folder for one test: files written into it, the engine
// pointed at it, and everything removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/assets.h"

namespace engine::testing_support {

class TempAssets {
 public:
  TempAssets() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-assets-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    root_ = made;
    saved_ = AssetRoot();
    SetAssetRoot(root_);
  }
  ~TempAssets() {
    SetAssetRoot(saved_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;
  // Write("Common/dialog.json", "{...}")
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path p = std::filesystem::path(root_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_, saved_;
};

}  // namespace engine::testing_support
