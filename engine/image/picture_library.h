#pragma once
// Pictures by resource path ("Common/panel" -> assets/Common/panel.png or .svg),
// decoded once with SDL_image and kept in memory. The window turns them into
// textures; without a window the sizes still come from the decoded pictures.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/pictures.h"

struct SDL_Surface;

namespace engine {

class PictureLibrary : public PictureSource {
 public:
  PictureLibrary();
  ~PictureLibrary() override;
  PictureLibrary(const PictureLibrary&) = delete;
  PictureLibrary& operator=(const PictureLibrary&) = delete;

  PictureInfo Find(std::string_view resourcePath) override;
  // A picture file outside the assets (downloaded images), by its path.
  PictureInfo FindFile(const std::string& file);
  // Why the last lookup of `resourcePath` (or file) found nothing; empty when it was found.
  std::string Error(std::string_view resourcePathOrFile) const;

  // The decoded picture (RGBA, 8 bits a channel) behind a handle; null for 0 or unknown.
  SDL_Surface* Surface(uint64_t handle) const;
  // The same picture desaturated, made on first use.
  SDL_Surface* GreySurface(uint64_t handle);
  // An SVG drawn bigger than it was rasterised is rasterised again, at the next power
  // of two of its own size that covers `scale` (at most 8, and 4096 pixels a side), so it
  // stays sharp. Its size in units does not change. True when the pixels changed.
  bool Sharpen(uint64_t handle, float scale);
  float RasterScale(uint64_t handle) const;
  // Bumped whenever pictures are dropped, so holders of textures know to let theirs go.
  uint64_t generation() const { return generation_; }
  size_t size() const { return entries_.size(); }
  void Clear();

 private:
  struct Entry {
    PictureInfo info;
    std::string error;
    SDL_Surface* surface = nullptr;
    SDL_Surface* grey = nullptr;
    bool svg = false;
    float rasterScale = 1;
  };
  Entry& Load(const std::string& key, const std::vector<std::string>& candidates);

  std::unordered_map<std::string, size_t> byKey_;
  std::vector<std::unique_ptr<Entry>> entries_;  // handle = index + 1
  uint64_t generation_ = 1;
};

// The library the media install put in place (null before).
PictureLibrary* GetPictureLibrary();
void SetPictureLibrary(std::shared_ptr<PictureLibrary> library);

}  // namespace engine
