/*
 * Resolves picture names to files, decodes them to RGBA surfaces and hands them out by number.
 * Lookups go through byKey_ to an index in entries_, and the handle is that index plus one, so
 * entries are only appended until Clear empties both. Failures are stored as entries too, with
 * their reason for Error. Sharper and grey surfaces are made on demand from a handle; the library
 * frees the surfaces itself, so callers only borrow them.
 */
#include "engine/image/picture_library.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/assets.h"

namespace engine {

namespace {

std::shared_ptr<PictureLibrary>& LibrarySlot() {
  static std::shared_ptr<PictureLibrary> library;
  return library;
}

// A dot counts only after the last slash: "a.b/panel" has no extension, "a/panel.png" has one.
bool HasExtension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

PictureLibrary* GetPictureLibrary() {
  return LibrarySlot().get();
}
void SetPictureLibrary(std::shared_ptr<PictureLibrary> library) {
  LibrarySlot() = std::move(library);
}

PictureLibrary::PictureLibrary() = default;

PictureLibrary::~PictureLibrary() {
  Clear();
}

// Handles start again at 1 after this, so an old one may name a different picture; the raised
// generation is how holders can tell. The surfaces are raw pointers and must be freed before their
// entries go.
void PictureLibrary::Clear() {
  for (auto& e : entries_) {
    if (e->surface) SDL_FreeSurface(e->surface);
    if (e->grey) SDL_FreeSurface(e->grey);
  }
  entries_.clear();
  byKey_.clear();
  ++generation_;
}

PictureInfo PictureLibrary::Find(std::string_view resourcePath) {
  std::string key(resourcePath);
  if (auto it = byKey_.find(key); it != byKey_.end()) return entries_[it->second]->info;
  std::vector<std::string> candidates;
  if (!IsSafeResourcePath(resourcePath)) {
    // Loading with no candidates still stores an entry under the key, so repeated lookups return
    // early and Error has something to report; the generic message is replaced on the next line.
    Entry& e = Load(key, {});
    e.error = "picture \"" + key + "\": not a resource path inside the assets";
    return e.info;
  }
  if (HasExtension(resourcePath)) {
    candidates.push_back(AssetFile(resourcePath, ""));
  } else {
    candidates.push_back(AssetFile(resourcePath, ".png"));
    candidates.push_back(AssetFile(resourcePath, ".svg"));
  }
  return Load(key, candidates).info;
}

// The "file:" prefix keeps disk paths apart from resource paths with the same text. A retry
// appends a new entry and points the key at it; the failed entry stays in place, so the handles
// already given out keep their meaning.
PictureInfo PictureLibrary::FindFile(const std::string& file) {
  std::string key = "file:" + file;
  if (auto it = byKey_.find(key); it != byKey_.end()) {
    const Entry& e = *entries_[it->second];
    // A downloaded picture may arrive after the first look: look again while missing.
    std::error_code ec;
    if (e.info.found || !std::filesystem::is_regular_file(file, ec)) return e.info;
  }
  return Load(key, {file}).info;
}

std::string PictureLibrary::Error(std::string_view resourcePathOrFile) const {
  std::string key(resourcePathOrFile);
  auto it = byKey_.find(key);
  if (it == byKey_.end()) it = byKey_.find("file:" + key);
  if (it == byKey_.end()) return "picture \"" + key + "\" was never looked up";
  return entries_[it->second]->error;
}

PictureLibrary::Entry& PictureLibrary::Load(const std::string& key,
                                            const std::vector<std::string>& candidates) {
  auto entry = std::make_unique<Entry>();
  std::string tried;
  for (const auto& file : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      tried += (tried.empty() ? "" : ", ") + file;
      continue;
    }
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
      // A file that exists but fails to decode ends the search, so a broken .png is reported
      // rather than covered up by an .svg beside it.
      entry->error = "picture \"" + key + "\": cannot decode " + file + ": " + IMG_GetError();
      tried.clear();
      break;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) {
      entry->error = "picture \"" + key + "\": cannot convert " + file + ": " + SDL_GetError();
      tried.clear();
      break;
    }
    entry->surface = rgba;
    entry->info.found = true;
    entry->info.file = file;
    entry->info.size = {float(rgba->w), float(rgba->h)};
    entry->svg = file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
    break;
  }
  if (!entry->info.found && entry->error.empty())
    entry->error =
        "picture \"" + key + "\" not found (looked for " + (tried.empty() ? "nothing" : tried) + ")";
  entries_.push_back(std::move(entry));
  size_t index = entries_.size() - 1;
  Entry& e = *entries_[index];
  if (e.info.found) e.info.handle = index + 1;
  byKey_[key] = index;
  return e;
}

SDL_Surface* PictureLibrary::Surface(uint64_t handle) const {
  if (handle == 0 || handle > entries_.size()) return nullptr;
  return entries_[handle - 1]->surface;
}

float PictureLibrary::RasterScale(uint64_t handle) const {
  if (handle == 0 || handle > entries_.size()) return 1;
  return entries_[handle - 1]->rasterScale;
}

// Once this returns true, pointers got earlier from Surface or GreySurface for this handle have
// been freed and must be fetched again. On failure the old pixels stay, because they are released
// only when the new ones are ready.
bool PictureLibrary::Sharpen(uint64_t handle, float scale) {
  if (handle == 0 || handle > entries_.size() || !(scale > 0)) return false;
  Entry& e = *entries_[handle - 1];
  if (!e.svg || !e.surface || scale <= e.rasterScale) return false;
  // For a 1000 by 500 picture at scale 1, asking for 5 doubles up to 8; 8000 pixels is over 4096,
  // so it halves to 4 and gives 4000 by 2000. Once at 4, the same request returns false without
  // decoding again.
  float want = e.rasterScale;
  while (want < scale && want < 8) want *= 2;
  float longest = std::max(e.info.size.x, e.info.size.y);
  while (want > e.rasterScale && longest * want > 4096) want /= 2;
  if (want <= e.rasterScale) return false;
  SDL_RWops* rw = SDL_RWFromFile(e.info.file.c_str(), "rb");
  if (!rw) return false;
  SDL_Surface* raw =
      IMG_LoadSizedSVG_RW(rw, int(std::lround(e.info.size.x * want)), int(std::lround(e.info.size.y * want)));
  // The sized SVG loader leaves the stream open, so it is closed here whether or not the load
  // worked.
  SDL_RWclose(rw);
  if (!raw) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!rgba) return false;
  SDL_FreeSurface(e.surface);
  if (e.grey) SDL_FreeSurface(e.grey);
  e.surface = rgba;
  e.grey = nullptr;
  e.rasterScale = want;
  return true;
}

SDL_Surface* PictureLibrary::GreySurface(uint64_t handle) {
  if (handle == 0 || handle > entries_.size()) return nullptr;
  Entry& e = *entries_[handle - 1];
  if (!e.surface) return nullptr;
  if (!e.grey) {
    e.grey = SDL_ConvertSurfaceFormat(e.surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!e.grey) return nullptr;
    SDL_LockSurface(e.grey);
    for (int y = 0; y < e.grey->h; ++y) {
      auto* row = static_cast<uint8_t*>(e.grey->pixels) + std::ptrdiff_t(y) * e.grey->pitch;
      for (int x = 0; x < e.grey->w; ++x) {
        uint8_t* p = row + x * 4;
        // Perceived brightness, so a greyed picture keeps its light and dark parts.
        auto l = uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
        // Pure red gives 0.299 * 255 = 76.2, so 76 in all three channels; the alpha in p[3] is
        // left as it was.
        p[0] = p[1] = p[2] = l;
      }
    }
    SDL_UnlockSurface(e.grey);
  }
  return e.grey;
}

}  // namespace engine
