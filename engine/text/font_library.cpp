/*
 * Finds font files, opens each with both FreeType and HarfBuzz, and answers glyph, advance and
 * bitmap queries by face index. addFace fills faces_, and the factories build two chains of
 * indices into it; faces stay until the destructor, so an index remains valid for the library's
 * life. pickFace chooses a face, HarfBuzz gives its metrics in font units, and rasterise draws in
 * pixels through FreeType. Glyph numbers pass between the two because both open the same file at
 * face 0.
 */
#include "engine/text/font_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

bool sameFamily(const char* a, const std::string& b) {
  return strcasecmp(a, b.c_str()) == 0;
}

}  // namespace

std::optional<FontMatch> findFont(const std::string& family, bool bold) {
  // A private configuration, loaded on each call and freed below.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // fontconfig needs both substitutions done before FcFontMatch.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::optional<FontMatch> found;
  if (match) {
    FcChar8* file = nullptr;
    bool familyMatches = false;
    FcChar8* name = nullptr;
    // A font can list several family names, for example one per language, so each is compared.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (sameFamily(reinterpret_cast<const char*>(name), family)) familyMatches = true;
    // `file` points into `match`, so it is copied into the FontMatch before the pattern is
    // destroyed. The weight is not checked: a bold request may get a regular file.
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      found = FontMatch{reinterpret_cast<const char*>(file), family};
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

FontLibrary::~FontLibrary() {
  // Faces must be closed before the FreeType library that made them.
  for (auto& f : faces_) {
    if (f->hb) hb_font_destroy(f->hb);
    if (f->ft) FT_Done_Face(f->ft);
  }
  if (ft_) FT_Done_FreeType(ft_);
}

int FontLibrary::addFace(const std::string& path, const std::string& family, bool bold) {
  // A file is opened once. If both weights resolve to it, they share the index and the `bold` flag
  // of the first call.
  for (size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->path == path) return int(i);
  if (!ft_ && FT_Init_FreeType(&ft_) != 0) return -1;
  FT_Face ft = nullptr;
  if (FT_New_Face(ft_, path.c_str(), 0, &ft) != 0) {
    spdlog::warn("font {} could not be opened", path);
    return -1;
  }
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) {
    // No FontFace owns `ft` yet, so it has to be closed by hand.
    FT_Done_Face(ft);
    return -1;
  }
  hb_face_t* hbFace = hb_face_create(blob, 0);
  // The face keeps its own reference to the blob, and the font one to the face. Dropping ours
  // leaves hb_font_destroy to free all three.
  hb_blob_destroy(blob);
  hb_font_t* hb = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  auto face = std::make_unique<FontFace>();
  face->path = path;
  face->family = family;
  face->bold = bold;
  face->unitsPerEm = int(hb_face_get_upem(hb_font_get_face(hb)));
  // With the scale at units per em, HarfBuzz answers in font units: at 1000 per em, an advance of
  // 600 is 0.6 em, or 12 pixels at size 20.
  hb_font_set_scale(hb, face->unitsPerEm, face->unitsPerEm);
  hb_font_extents_t ext{};
  hb_font_get_h_extents(hb, &ext);
  face->ascender = ext.ascender;
  // HarfBuzz gives depth below the baseline as negative: -300 is stored as 300.
  face->descender = -ext.descender;
  face->lineGap = ext.line_gap;
  face->hb = hb;
  face->ft = ft;
  faces_.push_back(std::move(face));
  return int(faces_.size() - 1);
}

std::shared_ptr<FontLibrary> FontLibrary::createDefault() {
  // make_shared cannot reach the private constructor.
  std::shared_ptr<FontLibrary> lib(new FontLibrary());
  for (bool bold : {false, true}) {
    auto& chain = bold ? lib->boldChain_ : lib->regularChain_;
    auto add = [&](const std::string& family) {
      if (auto m = findFont(family, bold)) {
        int index = lib->addFace(m->path, m->family, bold);
        // Two families may resolve to one file, which should stand in the chain once.
        if (index >= 0 && std::find(chain.begin(), chain.end(), index) == chain.end()) chain.push_back(index);
        return index >= 0;
      }
      return false;
    };
    if (!add("Noto Sans Arabic")) add("Noto Naskh Arabic");
    add("DejaVu Sans");
  }
  // A weight with no face of its own borrows the other one.
  if (lib->regularChain_.empty()) lib->regularChain_ = lib->boldChain_;
  if (lib->boldChain_.empty()) lib->boldChain_ = lib->regularChain_;
  // After the borrowing above, both chains are empty or neither is, so one test covers both.
  if (lib->regularChain_.empty()) {
    spdlog::error("no font found: install fonts-noto-core and fonts-dejavu-core");
    return nullptr;
  }
  return lib;
}

std::shared_ptr<FontLibrary> FontLibrary::shared() {
  static std::once_flag once;
  static std::shared_ptr<FontLibrary> lib;
  // Threads that arrive during the first call wait for it. A null result is kept too, with no
  // second try.
  std::call_once(once, [] { lib = createDefault(); });
  return lib;
}

std::shared_ptr<FontLibrary> FontLibrary::fromFiles(const std::vector<std::string>& regular,
                                                    const std::vector<std::string>& bold) {
  std::shared_ptr<FontLibrary> lib(new FontLibrary());
  for (const auto& p : regular)
    if (int i = lib->addFace(p, p, false); i >= 0) lib->regularChain_.push_back(i);
  for (const auto& p : bold)
    if (int i = lib->addFace(p, p, true); i >= 0) lib->boldChain_.push_back(i);
  if (lib->boldChain_.empty()) lib->boldChain_ = lib->regularChain_;
  // Only bold borrows here, so without a usable regular file the result is null even if a bold one
  // opened.
  if (lib->regularChain_.empty()) return nullptr;
  return lib;
}

std::uint32_t FontLibrary::glyphFor(int face, char32_t cp) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(faces_[size_t(face)]->hb, cp, &g)) return 0;
  return g;
}

int FontLibrary::pickFace(char32_t cp, bool bold, int preferred) const {
  const auto& c = chain(bold);
  if (preferred >= 0 && glyphFor(preferred, cp) != 0) return preferred;
  for (int f : c)
    if (glyphFor(f, cp) != 0) return f;
  // No face has the character: the primary face then draws its glyph 0, the missing-glyph shape.
  // The factories never return a library with an empty chain, which front() relies on.
  return c.front();
}

int FontLibrary::advance(int face, std::uint32_t glyph) const {
  return hb_font_get_glyph_h_advance(faces_[size_t(face)]->hb, glyph);
}

GlyphBitmap FontLibrary::rasterise(int face, std::uint32_t glyph, int pixelSize) const {
  GlyphBitmap out;
  FT_Face ft = faces_[size_t(face)]->ft;
  // Changes the size and glyph slot of the shared FT_Face despite the const, so calls on one face
  // must not overlap. On failure the bitmap stays empty.
  if (pixelSize <= 0 || FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixelSize)) != 0) return out;
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT) != 0) return out;
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  out.width = int(bm.width);
  out.height = int(bm.rows);
  out.left = ft->glyph->bitmap_left;
  out.top = ft->glyph->bitmap_top;
  out.alpha.resize(size_t(out.width) * size_t(out.height));
  // Rows are copied singly because FreeType's pitch may include padding or be negative, while
  // `alpha` is packed tight. A space has no rows and copies nothing.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.alpha.data() + size_t(y) * size_t(out.width), bm.buffer + std::ptrdiff_t(y) * bm.pitch,
                size_t(out.width));
  return out;
}

}  // namespace engine
