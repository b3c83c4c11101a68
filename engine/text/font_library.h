#pragma once
// The fonts text is shaped and drawn with, found through fontconfig: a Persian face
// (Noto Sans Arabic, else Noto Naskh Arabic) first and DejaVu Sans for whatever it
// lacks (Latin letters, most symbols), in a regular and a bold weight.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct hb_font_t;
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace engine {

struct FontFace {
  std::string path;
  std::string family;
  bool bold = false;
  int unitsPerEm = 1000;
  int ascender = 0;   // font units, above the baseline (positive)
  int descender = 0;  // font units, below the baseline (positive)
  int lineGap = 0;
  hb_font_t* hb = nullptr;  // scaled to font units
  FT_FaceRec_* ft = nullptr;
};

// A glyph rasterised as an 8-bit coverage mask.
struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;  // from the pen position to the bitmap's top-left, y up
  std::vector<std::uint8_t> alpha;
};

struct FontMatch {
  std::string path;
  std::string family;
};

// Asks fontconfig for `family`; nothing when the system has no face of that family
// (fontconfig would otherwise hand back an unrelated default).
std::optional<FontMatch> findFont(const std::string& family, bool bold);

class FontLibrary {
 public:
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary();

  // The Persian face and its fallbacks. Nothing when not even one face was found.
  static std::shared_ptr<FontLibrary> createDefault();
  // One process-wide library, created on first use; null when no font exists.
  static std::shared_ptr<FontLibrary> shared();
  // Faces from explicit files, in fallback order, the same for both weights.
  static std::shared_ptr<FontLibrary> fromFiles(const std::vector<std::string>& regular,
                                                const std::vector<std::string>& bold);

  int faceCount() const { return int(faces_.size()); }
  const FontFace& face(int index) const { return *faces_[size_t(index)]; }
  // Face indices in fallback order for one weight; the first is the primary face.
  const std::vector<int>& chain(bool bold) const { return bold ? boldChain_ : regularChain_; }

  // Glyph of `cp` in `face`, 0 when the face lacks it.
  std::uint32_t glyphFor(int face, char32_t cp) const;
  // The face of the chain that should draw `cp`: `preferred` when it has the
  // glyph (keeps spaces and digits in the run around them), else the first that has it.
  int pickFace(char32_t cp, bool bold, int preferred) const;
  // Horizontal advance in font units.
  int advance(int face, std::uint32_t glyph) const;

  GlyphBitmap rasterise(int face, std::uint32_t glyph, int pixelSize) const;

 private:
  FontLibrary() = default;
  int addFace(const std::string& path, const std::string& family, bool bold);

  FT_LibraryRec_* ft_ = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces_;
  std::vector<int> regularChain_, boldChain_;
};

}  // namespace engine
