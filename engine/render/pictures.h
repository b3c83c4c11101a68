#pragma once
// Pictures by resource path ("Common/panel" -> assets/Common/panel.svg or .png).
// The core's default knows sizes without drawing (reads PNG headers and SVG
// width/height); the media library replaces it with one that also loads textures.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

struct PictureInfo {
  bool found = false;
  Vec2 size;            // in pixels
  std::string file;     // the file it was read from
  uint64_t handle = 0;  // backend's texture handle, 0 when none
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual PictureInfo Find(std::string_view resourcePath) = 0;
};

// Reads sizes from PNG and SVG files under the asset root; caches by path.
class FilePictureSource : public PictureSource {
 public:
  PictureInfo Find(std::string_view resourcePath) override;

 private:
  struct Cache;
  std::shared_ptr<Cache> cache_;
};

PictureSource& GetPictureSource();
void SetPictureSource(std::shared_ptr<PictureSource> source);

// Width/height of a PNG or SVG file; false when unreadable.
bool ReadPictureSize(const std::string& file, Vec2& size);

}  // namespace engine
