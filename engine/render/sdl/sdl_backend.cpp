/*
 * Turns a draw list into pixels in an SDL window and passes the window's mouse and keyboard events
 * to the input queue. Render fits the design screen into the output and sends each command to the
 * picture, line or text path; these all end in DrawMesh, which tries plain rectangle copies before
 * triangles. Textures are cached per picture, per scaled piece and per text, and belong to the
 * renderer that made them. PumpEvents converts positions with the scale and offset of the latest
 * Render, so pointer positions follow the last drawn frame.
 */
#include "engine/render/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/image/picture_library.h"
#include "engine/input/input.h"
#include "engine/render/sdl/geometry.h"

namespace engine::media {

namespace {

SDL_Color ToSdl(const Color& c) {
  auto b = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Needs an exact match; an unset variable matches nothing, which leaves the choice to Create.
bool EnvSays(const char* renderer) {
  const char* v = std::getenv("NORVANE_RENDERER");
  return v && std::strcmp(v, renderer) == 0;
}

// Asks the driver for its name, which needs a current GL context, so it can only run once the
// renderer exists. The six-letter prefix lets the OpenGL ES renderers through too. Any failed
// lookup counts as "not the CPU", which keeps the accelerated renderer.
bool IsCpuOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  std::string n(reinterpret_cast<const char*>(name));
  return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
         n.find("Software Rasterizer") != std::string::npos;
}

// Drawing repeats every frame, so one missing picture would otherwise fill the log. The set keeps
// each message for the life of the process.
void WarnOnce(const std::string& what) {
  static std::unordered_set<std::string> told;
  if (told.insert(what).second) spdlog::warn("{}", what);
}

}  // namespace

// Tries the accelerated renderer first and falls back to the software one when that fails or turns
// out to draw on the CPU. NORVANE_RENDERER set to "software" skips the first attempt; "gpu" keeps
// even a CPU-drawn OpenGL.
std::unique_ptr<SdlBackend> SdlBackend::Create(const WindowOptions& window, std::string& error,
                                               SdlBackendOptions options) {
  // Asks for linear filtering. A texture takes this setting when it is created, so the hint comes
  // before any texture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  b->design_ = window.designSize;
  Uint32 flags = options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (window.resizable) flags |= SDL_WINDOW_RESIZABLE;
  b->window_ = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(1, window.width), std::max(1, window.height), flags);
  if (!b->window_) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // The same 9:16 shape as the default design screen, at an eighth of its size.
  SDL_SetWindowMinimumSize(b->window_, 135, 240);
  if (!options.software && !EnvSays("software")) {
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // OpenGL drawn by the CPU (Mesa's llvmpipe under Xvfb or in a VM) is slower than
    // SDL's own software renderer for our frames: use that one instead.
    if (b->renderer_ && !EnvSays("gpu") && IsCpuOpenGl(b->renderer_)) {
      spdlog::info("the OpenGL driver draws on the CPU; using the software renderer");
      SDL_DestroyRenderer(b->renderer_);
      b->renderer_ = nullptr;
    }
  }
  if (!b->renderer_) {
    // The software renderer's pixels go straight to the window (shared memory on X11)
    // rather than through an emulated GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    b->software_ = true;
  }
  if (!b->renderer_) {
    error = std::string("cannot make a renderer: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(b->renderer_, &info) == 0) {
    b->rendererName_ = info.name;
    // EnsureTarget and DrawRects choose their method by software_, so it must match the renderer
    // really in use, however it was picked.
    if (std::strcmp(info.name, "software") == 0) b->software_ = true;
  }
  // Untextured fills take their blend mode from the renderer, and SDL's default there ignores
  // alpha.
  SDL_SetRenderDrawBlendMode(b->renderer_, SDL_BLENDMODE_BLEND);
  // The library is looked up at each call rather than kept, so the painter follows one that is set
  // or replaced after the window opens.
  b->painter_.iconSheet = []() -> SDL_Surface* {
    PictureLibrary* lib = GetPictureLibrary();
    if (!lib) return nullptr;
    PictureInfo info = lib->Find(kTextIconSheet);
    return info.found ? lib->Surface(info.handle) : nullptr;
  };
  return b;
}

// Textures belong to the renderer and the renderer to the window, so they are destroyed in that
// order. The surfaces in sources_ are only borrowed and are left alone.
SdlBackend::~SdlBackend() {
  DropScaled();
  for (auto& [key, tex] : textures_) SDL_DestroyTexture(tex);
  for (auto& [key, entry] : texts_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The counter starts at an arbitrary point, so only differences between two calls mean anything.
double SdlBackend::NowSeconds() const {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// Undoes the fit made in Render: with scale 0.5 and offset (0, 20), pixel (270, 500) becomes
// design point (540, 960). Points on the black bars are not clamped and come out beyond the design
// screen's edges.
Vec2 SdlBackend::WindowToDesign(Vec2 p) const {
  if (scale_ <= 0) return p;
  return (p - offset_) / scale_;
}

// Empties SDL's event queue and returns false if the window was asked to close; events queued
// behind the close request are still handled.
bool SdlBackend::PumpEvents(InputQueue& input) {
  // Mouse positions come in window points; the renderer may have more pixels (high DPI).
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  // A window 540 points wide with 1080 pixels of output gives kx = 2, so a click at x = 100 is
  // pixel 200 before it is turned into design units.
  float kx = ww > 0 ? float(ow) / float(ww) : 1.f, ky = wh > 0 ? float(oh) / float(wh) : 1.f;
  auto at = [&](int x, int y) { return WindowToDesign({float(x) * kx, float(y) * ky}); };
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          // Moves and releases are passed on only while this is set, so hovering sends nothing and
          // a release without a press is ignored.
          pointerDown_ = true;
          input.PointerDown(at(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (pointerDown_) input.PointerMove(at(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && pointerDown_) {
          pointerDown_ = false;
          input.PointerUp(at(e.button.x, e.button.y));
        }
        break;
      case SDL_KEYDOWN:
        // Android's back button arrives as SDLK_AC_BACK and acts like Escape.
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
          input.BackKey();
        else if (e.key.keysym.sym == SDLK_BACKSPACE)
          input.Backspace();
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
          input.Enter();
        break;
      case SDL_TEXTINPUT:
        // Typed text comes as UTF-8 after the keyboard layout or input method has done its work,
        // which is why it is not built from key events.
        input.TextInput(e.text.text);
        break;
      default:
        break;
    }
  }
  return open;
}

// Called first in Render; does nothing while the output size stays the same. A new size discards
// the old frame and clears haveFrame_, so ReadFrame refuses until something is drawn at that size.
// If the GPU texture cannot be made, the frame goes straight to the window and the next call tries
// again.
void SdlBackend::EnsureTarget() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // A zero size would give a zero scale and no valid texture.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w == targetW_ && h == targetH_ && (target_ || software_)) return;
  if (target_) SDL_DestroyTexture(target_);
  target_ = nullptr;
  // The software renderer's window pixels stay as drawn after presenting, so it draws
  // there directly; a GPU's back buffer does not, so it draws into a texture first.
  if (!software_)
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  targetW_ = w;
  targetH_ = h;
  haveFrame_ = false;
}

void SdlBackend::Render(const DrawList& list) {
  EnsureTarget();
  // Cached textures and the borrowed surfaces in sources_ belong to one library generation. Scaled
  // copies are dropped with them, because their keys hold the addresses of the textures destroyed
  // here, and a new texture may get the same address.
  if (PictureLibrary* lib = GetPictureLibrary(); lib && lib->generation() != pictureGeneration_) {
    DropScaled();
    for (auto& [key, tex] : textures_) SDL_DestroyTexture(tex);
    textures_.clear();
    sources_.clear();
    pictureGeneration_ = lib->generation();
  }
  design_ = list.screenSize;
  // The smaller ratio wins, so the whole design screen fits. For a 540 by 1000 output and a 1080
  // by 1920 design the ratios are 0.5 and about 0.52; the scale is 0.5, the picture 960 high, and
  // the offset leaves a bar of 20 above and below.
  scale_ = std::min(float(targetW_) / design_.x, float(targetH_) / design_.y);
  offset_ = {(float(targetW_) - design_.x * scale_) / 2, (float(targetH_) - design_.y * scale_) / 2};
  if (target_) SDL_SetRenderTarget(renderer_, target_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The clip was just reset without SetClip knowing. If the remembered rectangle stayed valid, a
  // first command with the same clip would skip setting it and draw unclipped.
  haveClip_ = false;
  // Black covers the whole output and so makes the bars; the list's clear colour then fills only
  // the design area, opaque whatever its own alpha.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Color bg = ToSdl(list.clearColor);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_FRect screen{offset_.x, offset_.y, design_.x * scale_, design_.y * scale_};
  SDL_RenderFillRectF(renderer_, &screen);
  for (const auto& c : list.commands) DrawCommand(c);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (target_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
  haveFrame_ = target_ != nullptr || software_;
  if (++frame_ % 120 == 0) DropStale();
}

// Multiplying before each xor makes the order of the numbers count, so swapped widths and heights
// do not simply cancel out. A collision costs only time, as the map still compares whole keys.
size_t SdlBackend::ScaledKeyHash::operator()(const ScaledKey& k) const {
  size_t h = std::hash<const void*>{}(k.texture);
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.dw, k.dh}) h = h * 1000003u ^ size_t(v);
  return h;
}

void SdlBackend::DropScaled() {
  for (auto& [key, e] : scaled_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  scaled_.clear();
}

// Gives a piece of a picture already stretched to w by h, made on first use and then reused. It
// works from the surface in sources_, because the texture's own pixels cannot be read back. Null
// tells DrawRects to draw the ordinary scaled copy instead.
SDL_Texture* SdlBackend::Scaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h) {
  ScaledKey key{texture, src.x, src.y, src.w, src.h, w, h};
  if (auto it = scaled_.find(key); it != scaled_.end()) {
    it->second.lastFrame = frame_;
    return it->second.texture;
  }
  auto source = sources_.find(texture);
  if (source == sources_.end() || !source->second) return nullptr;
  // SDL_SoftStretchLinear wants both surfaces in the same 32-bit format. The whole picture is
  // converted even for a small piece, one more reason to keep the result.
  SDL_Surface* from = SDL_ConvertSurfaceFormat(source->second, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* made = nullptr;
  if (from && to) {
    SDL_Rect s = src, d{0, 0, w, h};
    if (SDL_SoftStretchLinear(from, &s, to, &d) == 0) made = SDL_CreateTextureFromSurface(renderer_, to);
    if (made) SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  }
  if (from) SDL_FreeSurface(from);
  if (to) SDL_FreeSurface(to);
  // A failure is stored too, as null, so it is not tried again on every frame.
  scaled_[key] = ScaledEntry{made, frame_};
  return made;
}

// Runs on every 120th frame. A scaled copy last used at frame 0 survives the sweep at 120, since
// 120 is not more than 120, and goes at 240. Texts stay longer because painting one again costs
// more than a stretch.
void SdlBackend::DropStale() {
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (frame_ - it->second.lastFrame > 120) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    // Once the owner has expired, the layout's address, which is part of the key, may be taken by
    // another text.
    if (it->second.owner.expired() || frame_ - it->second.lastFrame > 240) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

// Brings the clip from design units to pixels and cuts it to the design screen, so that even an
// unclipped command cannot paint over the bars.
void SdlBackend::SetClip(const engine::DrawCommand& c) {
  Rect view{offset_.x, offset_.y, design_.x * scale_, design_.y * scale_};
  if (c.clipped)
    view = view.Intersect(
        {offset_.x + c.clip.x * scale_, offset_.y + c.clip.y * scale_, c.clip.w * scale_, c.clip.h * scale_});
  SDL_Rect r{int(std::floor(view.x)), int(std::floor(view.y)), int(std::ceil(view.w)),
             int(std::ceil(view.h))};
  // Only on a change: each new clip breaks the renderer's batch.
  if (haveClip_ && r.x == clip_[0] && r.y == clip_[1] && r.w == clip_[2] && r.h == clip_[3]) return;
  SDL_RenderSetClipRect(renderer_, &r);
  haveClip_ = true;
  clip_[0] = r.x, clip_[1] = r.y, clip_[2] = r.w, clip_[3] = r.h;
}

void SdlBackend::DrawCommand(const engine::DrawCommand& c) {
  // A fully transparent colour ends the command, except for a gradient, where this alpha does not
  // decide. Both tests come before SetClip, so a skipped command does not break the batch.
  if (c.color.a <= 0 && c.kind != DrawKind::GradientRect) return;
  if (c.clipped && (c.clip.w <= 0 || c.clip.h <= 0)) return;
  SetClip(c);
  switch (c.kind) {
    case DrawKind::Picture:
    case DrawKind::SolidRect:
    case DrawKind::GradientRect:
      DrawPicture(c);
      break;
    case DrawKind::Line:
      DrawLine(c);
      break;
    case DrawKind::Text:
      DrawText(c);
      break;
  }
}

// The caller keeps the surface. If the conversion fails, the surface is uploaded as it is; null
// means that no texture could be made.
SDL_Texture* SdlBackend::MakeTexture(SDL_Surface* s) {
  // In the frame's own pixel format, so drawing it needs no conversion.
  SDL_Surface* native = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, native ? native : s);
  if (native) SDL_FreeSurface(native);
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return tex;
}

// Handle 7 has keys 14 (plain) and 15 (grey), and both go. Scaled copies made from either must go
// as well: a later texture at the same address would otherwise find them and show the old pixels.
void SdlBackend::DropPictureTextures(uint64_t handle) {
  for (uint64_t key : {handle * 2, handle * 2 + 1}) {
    auto it = textures_.find(key);
    if (it == textures_.end()) continue;
    SDL_Texture* tex = it->second;
    for (auto s = scaled_.begin(); s != scaled_.end();) {
      if (s->first.texture == tex) {
        if (s->second.texture) SDL_DestroyTexture(s->second.texture);
        s = scaled_.erase(s);
      } else {
        ++s;
      }
    }
    sources_.erase(tex);
    if (tex) SDL_DestroyTexture(tex);
    textures_.erase(it);
  }
}

SDL_Texture* SdlBackend::PictureTexture(uint64_t handle, bool grey) {
  uint64_t key = handle * 2 + (grey ? 1 : 0);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  PictureLibrary* lib = GetPictureLibrary();
  SDL_Surface* s = !lib ? nullptr : grey ? lib->GreySurface(handle) : lib->Surface(handle);
  SDL_Texture* tex = s ? MakeTexture(s) : nullptr;
  // Null is stored as well, so a picture without a surface is not asked for again until its entry
  // is dropped.
  textures_[key] = tex;
  if (tex) sources_[tex] = s;
  return tex;
}

// The fast path: draws upright quads of a single colour as rectangle copies. It returns false
// before drawing anything when the mesh does not qualify, so that DrawMesh can send the whole mesh
// as triangles. Non-zero b or c means a turned or skewed transform, which a plain rectangle cannot
// show.
bool SdlBackend::DrawRects(const Mesh& mesh, const Affine2& toScreen, SDL_Texture* texture) {
  if (!mesh.rects || std::abs(toScreen.b) > 1e-6f || std::abs(toScreen.c) > 1e-6f ||
      mesh.vertices.size() % 4 != 0)
    return false;
  const Color& first = mesh.vertices.front().color;
  for (const auto& v : mesh.vertices)
    if (!(v.color == first)) return false;
  SDL_Color col = ToSdl(first);
  int tw = 0, th = 0;
  if (texture) {
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    SDL_SetTextureColorMod(texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(texture, col.a);
  } else {
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
  }
  // Mesh y runs up and screen y runs down, so an upright picture has a negative d. A positive d
  // therefore means it is mirrored top to bottom.
  int flip = (toScreen.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (toScreen.d > 0 ? SDL_FLIP_VERTICAL : 0);
  // Each quad is four vertices in a row, and the opposite corners 0 and 2 fix the whole rectangle.
  for (size_t i = 0; i < mesh.vertices.size(); i += 4) {
    const MeshVertex& bl = mesh.vertices[i];
    const MeshVertex& tr = mesh.vertices[i + 2];
    Vec2 a = offset_ + toScreen.Apply(bl.pos) * scale_, b = offset_ + toScreen.Apply(tr.pos) * scale_;
    // Whole pixels, so pieces meet without seams and same-size copies stay unscaled.
    float x0 = std::round(std::min(a.x, b.x)), y0 = std::round(std::min(a.y, b.y));
    float x1 = std::round(std::max(a.x, b.x)), y1 = std::round(std::max(a.y, b.y));
    SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    // Nothing to see, or nonsense (a runaway scale): skip rather than overflow.
    if (!(dst.w > 0 && dst.h > 0 && dst.w < 1e6f && dst.h < 1e6f)) continue;
    if (!texture) {
      SDL_RenderFillRectF(renderer_, &dst);
      continue;
    }
    float u0 = std::clamp(bl.uv.x, 0.f, 1.f), u1 = std::clamp(tr.uv.x, 0.f, 1.f);
    float v0 = std::clamp(tr.uv.y, 0.f, 1.f), v1 = std::clamp(bl.uv.y, 0.f, 1.f);
    // Texture coordinates become whole texels: 0.25 to 0.5 across a texture 200 wide gives x = 50
    // and width 50. The width and height are kept at 1 or more, since a thin slice can round to
    // nothing.
    SDL_Rect src{int(std::lround(u0 * float(tw))), int(std::lround(v0 * float(th))), 0, 0};
    src.w = std::max(1, int(std::lround(u1 * float(tw))) - src.x);
    src.h = std::max(1, int(std::lround(v1 * float(th))) - src.y);
    int dw = int(dst.w), dh = int(dst.h);
    // Small pieces gain little; huge ones (a zoom) would cost more memory than they save.
    bool worth = dw <= 2048 && dh <= 2048 && dw * dh >= 1600;
    // By the size rule a 40 by 40 piece (1600 pixels) just qualifies and 40 by 39 (1560) does not.
    // sources_ knows picture textures only, so text takes the plain copy below.
    if (software_ && (dw != src.w || dh != src.h) && worth && sources_.count(texture)) {
      if (SDL_Texture* ready = Scaled(texture, src, dw, dh)) {
        SDL_SetTextureColorMod(ready, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(ready, col.a);
        SDL_Rect whole{0, 0, dw, dh};
        SDL_RenderCopyExF(renderer_, ready, &whole, &dst, 0, nullptr, SDL_RendererFlip(flip));
        continue;
      }
    }
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
  }
  // The colour and alpha settings stay on a texture, and cached textures are shared between
  // commands, so they go back to neutral. Copies from Scaled need no reset, as both values are set
  // before each use.
  if (texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  }
  return true;
}

// The common end of the draw paths. Vertices go through toScreen into design units, then through
// scale_ and offset_ into pixels; without a texture the vertex colours alone fill the shape.
void SdlBackend::DrawMesh(const Mesh& mesh, const Affine2& toScreen, SDL_Texture* texture) {
  if (mesh.indices.empty()) return;
  if (DrawRects(mesh, toScreen, texture)) return;
  std::vector<SDL_Vertex> v(mesh.vertices.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const MeshVertex& m = mesh.vertices[i];
    Vec2 p = offset_ + toScreen.Apply(m.pos) * scale_;
    v[i].position = {p.x, p.y};
    v[i].color = ToSdl(m.color);
    // SDL refuses a whole mesh whose texture coordinates stray outside 0..1, even by
    // a rounding error.
    v[i].tex_coord = {std::clamp(m.uv.x, 0.f, 1.f), std::clamp(m.uv.y, 0.f, 1.f)};
  }
  SDL_RenderGeometry(renderer_, texture, v.data(), int(v.size()), mesh.indices.data(),
                     int(mesh.indices.size()));
}

// With no picture name the texture stays null and the shape is filled from its vertex colours. A
// named picture that cannot be found draws nothing and is reported once.
void SdlBackend::DrawPicture(const engine::DrawCommand& c) {
  SDL_Texture* tex = nullptr;
  Vec2 size;
  if (!c.picture.empty()) {
    PictureLibrary* lib = GetPictureLibrary();
    // Downloaded pictures come as files outside the assets (absolute paths).
    bool file = c.picture.front() == '/';
    PictureInfo info = !lib ? PictureInfo{} : file ? lib->FindFile(c.picture) : lib->Find(c.picture);
    if (!info.found) {
      WarnOnce(lib ? lib->Error(c.picture) : "no picture library for \"" + c.picture + "\"");
      return;
    }
    tex = PictureTexture(info.handle, c.greyOut);
    size = info.size;
    // Window pixels per picture unit where it is drawn; an SVG shown bigger than its
    // pixels is rasterised again so it stays sharp.
    bool sliced = c.slice[0] > 0 || c.slice[1] > 0 || c.slice[2] > 0 || c.slice[3] > 0;
    float unitsToPx =
        std::max(c.transform.ApplyVector({1, 0}).Length(), c.transform.ApplyVector({0, 1}).Length()) * scale_;
    // A picture 100 units wide drawn 300 wide at 0.5 pixels per unit needs 3 * 0.5 = 1.5. A sliced
    // picture is judged by the transform alone, because its corners do not grow with the
    // rectangle.
    float need = sliced || size.x <= 0 || size.y <= 0
                     ? unitsToPx
                     : std::max(c.local.w / size.x, c.local.h / size.y) * unitsToPx;
    // The margin of 1.25 keeps a slowly growing picture from being rasterised at every small step.
    // After Sharpen succeeds the old textures still hold the coarser pixels, so they are dropped
    // and made anew.
    if (need > lib->RasterScale(info.handle) * 1.25f && lib->Sharpen(info.handle, need)) {
      DropPictureTextures(info.handle);
      tex = PictureTexture(info.handle, c.greyOut);
    }
  }
  DrawMesh(CommandMesh(c, size), c.transform, tex);
  if (c.shine) DrawShine(c, tex);
}

void SdlBackend::DrawShine(const engine::DrawCommand& c, SDL_Texture* texture) {
  // A slanted band of light moves across with the phase; added on top, and only
  // where the picture itself is drawn when it has no slicing to follow.
  bool sliced = c.slice[0] > 0 || c.slice[1] > 0 || c.slice[2] > 0 || c.slice[3] > 0;
  // With slicing or a partial fill the texture no longer maps straight on to the rectangle, so it
  // cannot mask the band.
  SDL_Texture* tex = sliced || c.fill != FillMethod::None ? nullptr : texture;
  const Rect& r = c.local;
  // A grid fine enough that the slanted band keeps its shape between the vertices.
  const int columns = 24, rows = 8;
  const float halfWidth = 0.12f, slant = 0.3f;
  // The band starts and ends out of sight. Phase 0 puts the centre at -0.42 and phase 1 at 1.42,
  // while u plus the slant runs from 0 to 1.3, so at both ends the glow is zero everywhere.
  float centre = -halfWidth - slant + std::clamp(c.shinePhase, 0.f, 1.f) * (1 + 2 * halfWidth + 2 * slant);
  Mesh m;
  for (int j = 0; j <= rows; ++j) {
    float down = float(j) / float(rows);  // 0 top, 1 bottom
    for (int i = 0; i <= columns; ++i) {
      float u = float(i) / float(columns);
      // At the top edge the slant is added in full, which puts the band 0.3 of the width further
      // left there than at the bottom.
      float d = std::abs(u + slant * (1 - down) - centre);
      float glow = std::max(0.f, 1 - d / halfWidth) * 0.55f * c.color.a;
      MeshVertex mv;
      mv.pos = {r.x + r.w * u, r.y + r.h * (1 - down)};
      mv.uv = {u, down};
      mv.color = {1, 1, 1, glow};
      m.vertices.push_back(mv);
    }
  }
  const int stride = columns + 1;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      // Each cell is two triangles sharing the diagonal from a to a + stride + 1. The grid has 25
      // * 9 = 225 vertices, not a multiple of four, so DrawRects turns it away.
      int a = j * stride + i;
      for (int k : {a, a + 1, a + stride + 1, a, a + stride + 1, a + stride}) m.indices.push_back(k);
    }
  // A textured mesh blends by its texture's mode and an untextured one by the renderer's. Later
  // commands share both, so the mode is put back after drawing.
  if (tex)
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_ADD);
  else
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_ADD);
  DrawMesh(m, c.transform, tex);
  if (tex)
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  else
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// A line has no grey picture to switch to, so its colour is turned grey here; the weights add up
// to 1, which keeps white white. The points are used as design units, without the command's
// transform.
void SdlBackend::DrawLine(const engine::DrawCommand& c) {
  Color col = c.color;
  if (c.greyOut) {
    float l = 0.299f * col.r + 0.587f * col.g + 0.114f * col.b;
    col = {l, l, l, col.a};
  }
  DrawMesh(Stroke(LinePath(c.points, c.smooth), c.lineWidth, col), Affine2{}, nullptr);
}

void SdlBackend::DrawText(const engine::DrawCommand& c) {
  if (!c.text || c.text->glyphs.empty() || !c.text->backendData) return;
  const TextLayout& layout = *c.text;
  Vec2 axis = c.transform.ApplyVector({1, 0});
  float ppu = axis.Length() * scale_;
  // Written as a negated test so that a NaN scale is caught too.
  if (!(ppu > 0.05f)) return;  // too small to read, or a broken transform
  ppu = std::min(ppu, 8.f);    // beyond this the picture is stretched instead
  // Sizes are told apart in steps of 1/64 pixel per unit: 1.5 gives key 96.
  TextEntry& e = texts_[{layout.backendData.get(), int(std::lround(ppu * 64))}];
  // The key is only an address, which a new layout may reuse after the old one is freed; the weak
  // owner tells the two apart.
  bool fresh = e.texture && !e.owner.expired() && e.owner.lock() == layout.backendData;
  // Redrawn when the text or its size on the screen changed.
  if (fresh) {
    int tw = 0, th = 0;
    SDL_QueryTexture(e.texture, nullptr, nullptr, &tw, &th);
    float wantW = e.size.x * ppu;
    // One key step can still be several pixels on a wide text: 1000 units at scales 1.0 and 1.007
    // share key 64 but differ by 7 pixels, so the text is painted again.
    if (std::abs(float(tw) - wantW) > 1.5f) fresh = false;
  }
  if (!fresh) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    // Cleared first, so that a failure below leaves an entry without a texture, which is never
    // taken as fresh.
    e = TextEntry{};
    TextImage img = painter_.Paint(layout, ppu);
    if (img.rgba.empty()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                        img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    // The surface only points into img.rgba, so the texture has to be made while img still exists.
    e.texture = MakeTexture(s);
    SDL_FreeSurface(s);
    if (!e.texture) return;
    e.owner = layout.backendData;
    e.origin = img.origin;
    e.size = {float(img.width) / ppu, float(img.height) / ppu};
  }
  e.lastFrame = frame_;
  // Layout positions run down from the rect's top-left; node space runs up.
  float left = c.local.x + e.origin.x, top = c.local.y + c.local.h - e.origin.y;
  Rect r{left, top - e.size.y, e.size.x, e.size.y};
  Mesh m = SimpleQuad(r);
  // The glyph colours are already in the texture, so the tint is white and adds only the command's
  // alpha.
  for (auto& v : m.vertices) v.color = {1, 1, 1, c.color.a};
  DrawMesh(m, c.transform, e.texture);
}

// Gives tightly packed rows of width * 4 bytes, read from target_ when there is one and otherwise
// from the window's own pixels.
bool SdlBackend::ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error) {
  if (!haveFrame_) {
    error = "nothing has been drawn yet";
    return false;
  }
  width = targetW_;
  height = targetH_;
  rgba.assign(size_t(width) * size_t(height) * 4, 0);
  // SDL reads from the current render target, so the frame's texture is selected for the read and
  // the window is selected again afterwards, even if the read fails.
  if (target_) SDL_SetRenderTarget(renderer_, target_);
  int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
  if (target_) SDL_SetRenderTarget(renderer_, nullptr);
  if (rc != 0) {
    error = std::string("cannot read the frame: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool SdlBackend::Screenshot(const std::string& pngPath, std::string& error) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  if (!ReadFrame(w, h, rgba, error)) return false;
  // The surface shares rgba's memory, so the alpha written below reaches the file, and rgba must
  // outlive the surface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = std::string("cannot wrap the frame: ") + SDL_GetError();
    return false;
  }
  // The window has no transparency: a screenshot is opaque.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  int rc = IMG_SavePNG(s, pngPath.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    error = "cannot write " + pngPath + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace engine::media
