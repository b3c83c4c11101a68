/*
 * Finds a picture's file and size from its resource path without decoding any pixels. One
 * process-wide source answers the lookups and can be replaced. The default one prefers .svg to
 * .png, measures the file from its PNG header or svg tag, and caches the answer by path.
 */
#include "engine/render/pictures.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <unordered_map>

#include "engine/core/assets.h"

namespace engine {
namespace {

std::shared_ptr<PictureSource>& Current() {
  static std::shared_ptr<PictureSource> source = std::make_shared<FilePictureSource>();
  return source;
}

bool ReadPngSize(std::ifstream& in, Vec2& size) {
  unsigned char h[24];
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (in.gcount() != sizeof h) return false;
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (int i = 0; i < 8; ++i)
    if (h[i] != kSig[i]) return false;
  auto be32 = [&](int at) {
    // PNG stores width at byte 16 and height at byte 20, highest byte first: 00 00 02 00 is 512.
    return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) |
           uint32_t(h[at + 3]);
  };
  size = {static_cast<float>(be32(16)), static_cast<float>(be32(20))};
  return size.x > 0 && size.y > 0;
}

// width/height attributes of the <svg> element, else its viewBox.
bool ReadSvgSize(const std::string& text, Vec2& size) {
  size_t at = text.find("<svg");
  if (at == std::string::npos) return false;
  size_t end = text.find('>', at);
  std::string tag = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  auto attr = [&](const char* name, std::string& out) {
    // The leading whitespace keeps "width" from matching inside "stroke-width".
    std::regex re(std::string("\\s") + name + "\\s*=\\s*[\"']([^\"']*)[\"']");
    std::smatch m;
    if (!std::regex_search(tag, m, re)) return false;
    out = m[1];
    return true;
  };
  std::string w, h, vb;
  if (attr("width", w) && attr("height", h)) {
    // Parsing stops at a unit, so "64px" gives 64. Zero or non-numeric values fall through to the
    // viewBox.
    float fw = std::strtof(w.c_str(), nullptr), fh = std::strtof(h.c_str(), nullptr);
    if (fw > 0 && fh > 0) {
      size = {fw, fh};
      return true;
    }
  }
  if (attr("viewBox", vb)) {
    float v[4] = {0, 0, 0, 0};
    const char* p = vb.c_str();
    // The four numbers are min-x, min-y, width and height; "0 0 48 24" gives 48 by 24. Fewer than
    // four numbers is a failure.
    for (float& x : v) {
      char* next = nullptr;
      x = std::strtof(p, &next);
      if (next == p) return false;
      p = next;
      while (*p == ',' || *p == ' ') ++p;
    }
    if (v[2] > 0 && v[3] > 0) {
      size = {v[2], v[3]};
      return true;
    }
  }
  return false;
}

}  // namespace

struct FilePictureSource::Cache {
  std::unordered_map<std::string, PictureInfo> byPath;
};

PictureInfo FilePictureSource::Find(std::string_view resourcePath) {
  if (!cache_) cache_ = std::make_shared<Cache>();
  std::string key(resourcePath);
  if (auto it = cache_->byPath.find(key); it != cache_->byPath.end()) return it->second;
  PictureInfo info;
  for (const char* ext : {".svg", ".png"}) {
    std::string file = AssetFile(resourcePath, ext);
    if (file.empty()) break;
    Vec2 size;
    if (ReadPictureSize(file, size)) {
      info.found = true;
      info.size = size;
      info.file = file;
      break;
    }
  }
  // Misses are cached as well, so a file added later stays unseen by this source.
  cache_->byPath.emplace(key, info);
  return info;
}

bool ReadPictureSize(const std::string& file, Vec2& size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The suffix test is case-sensitive, and every other name is read as SVG text.
  if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".png") == 0) return ReadPngSize(in, size);
  std::string text;
  if (!ReadTextFile(file, text)) return false;
  return ReadSvgSize(text, size);
}

PictureSource& GetPictureSource() {
  return *Current();
}
void SetPictureSource(std::shared_ptr<PictureSource> source) {
  // Null brings back a fresh file source with an empty cache. The old source may be destroyed
  // here, so don't keep a reference from GetPictureSource() across this call.
  Current() = source ? std::move(source) : std::make_shared<FilePictureSource>();
}

}  // namespace engine
