#pragma once
// A picture of a frame without a window on the screen: the draw list is drawn by the
// software renderer in an off-screen window (no display needed) and written as PNG.
// Headless runs and the testing driver use it to look at what a screen shows.
#include <string>

#include "engine/render/draw_list.h"

namespace engine::media {

bool SaveFramePng(const DrawList& list, const std::string& pngPath, std::string& error, int width = 540,
                  int height = 960);

}  // namespace engine::media
