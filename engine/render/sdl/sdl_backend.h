#pragma once
// The game's window: an SDL2 window showing the portrait design screen scaled to
// fit (letterboxed), drawn by the GPU renderer or, where there is none (Xvfb, old
// drivers), by SDL's software renderer. A screenshot is exactly what the window shows.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/backend.h"
#include "engine/render/sdl/text_painter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace engine {
class PictureLibrary;
}

namespace engine::media {

struct Mesh;

struct SdlBackendOptions {
  bool software = false;  // skip the GPU renderer
  bool hidden = false;    // no visible window (benchmarks)
};

class SdlBackend : public RenderBackend {
 public:
  // Null with the reason in `error` when no window can be opened.
  static std::unique_ptr<SdlBackend> Create(const WindowOptions& window, std::string& error,
                                            SdlBackendOptions options = {});
  ~SdlBackend() override;

  bool PumpEvents(InputQueue& input) override;
  void Render(const DrawList& list) override;
  bool Screenshot(const std::string& pngPath, std::string& error) override;
  bool IsHeadless() const override { return false; }
  double NowSeconds() const override;

  const std::string& rendererName() const { return rendererName_; }
  SDL_Window* window() const { return window_; }
  bool software() const { return software_; }
  // Window pixels per design unit, and where the design screen starts in the window.
  float scale() const { return scale_; }
  Vec2 offset() const { return offset_; }
  Vec2 WindowToDesign(Vec2 windowPixel) const;
  // Reads the last frame's pixels (RGBA); false when it cannot.
  bool ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error);

 private:
  SdlBackend() = default;
  struct TextEntry {
    std::weak_ptr<void> owner;
    SDL_Texture* texture = nullptr;
    Vec2 origin, size;  // layout units
    int64_t lastFrame = 0;
  };
  void DrawCommand(const engine::DrawCommand& c);
  void DrawPicture(const engine::DrawCommand& c);
  void DrawShine(const engine::DrawCommand& c, SDL_Texture* texture);
  void DrawLine(const engine::DrawCommand& c);
  void DrawText(const engine::DrawCommand& c);
  void DrawMesh(const Mesh& mesh, const Affine2& toScreen, SDL_Texture* texture);
  bool DrawRects(const Mesh& mesh, const Affine2& toScreen, SDL_Texture* texture);
  SDL_Texture* PictureTexture(uint64_t handle, bool grey);
  SDL_Texture* MakeTexture(SDL_Surface* surface);
  void DropPictureTextures(uint64_t handle);
  void SetClip(const engine::DrawCommand& c);
  void EnsureTarget();
  void DropStale();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* target_ = nullptr;
  int targetW_ = 0, targetH_ = 0;
  std::string rendererName_;
  bool software_ = false;
  bool haveFrame_ = false;
  Vec2 design_{1080, 1920};
  float scale_ = 0.5f;
  Vec2 offset_;
  int64_t frame_ = 0;
  uint64_t pictureGeneration_ = 0;
  std::unordered_map<uint64_t, SDL_Texture*> textures_;     // picture handle * 2 (+1 grey)
  std::unordered_map<SDL_Texture*, SDL_Surface*> sources_;  // picture textures' pixels (not owned)
  // Parts of pictures already scaled to the size they are drawn at: copying pixels
  // one to one is several times faster in the software renderer than scaling them.
  struct ScaledKey {
    SDL_Texture* texture;
    int sx, sy, sw, sh, dw, dh;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };
  struct ScaledEntry {
    SDL_Texture* texture = nullptr;
    int64_t lastFrame = 0;
  };
  std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled_;
  SDL_Texture* Scaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h);
  void DropScaled();
  // By layout and drawn size: one text shown at two sizes keeps both pictures.
  std::map<std::pair<const void*, int>, TextEntry> texts_;
  TextPainter painter_;
  bool pointerDown_ = false;
  bool haveClip_ = false;
  int clip_[4] = {0, 0, 0, 0};
};

}  // namespace engine::media
