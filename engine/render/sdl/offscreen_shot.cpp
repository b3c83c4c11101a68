/*
 * Draws one draw list in a hidden, software-rendered window that lives only for this call, and
 * saves the result as a PNG.
 */
#include "engine/render/sdl/offscreen_shot.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/render/sdl/sdl_backend.h"

namespace engine::media {

bool SaveFramePng(const DrawList& list, const std::string& pngPath, std::string& error, int width,
                  int height) {
  // With no display to open a window on, SDL's off-screen video driver stands in.
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  // SDL reads this hint when video starts, so it must be set before Create; with video already
  // running it would change nothing.
  if (!display && !SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  WindowOptions window;
  window.width = width;
  window.height = height;
  window.designSize = list.screenSize;
  window.resizable = false;
  auto backend = SdlBackend::Create(window, error, {.software = true, .hidden = true});
  if (!display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  if (!backend) return false;
  backend->Render(list);
  return backend->Screenshot(pngPath, error);
}

}  // namespace engine::media
