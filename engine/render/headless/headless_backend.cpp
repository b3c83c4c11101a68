/*
 * Stands in for a window by keeping a copy of the latest draw list, which Screenshot() hands to a
 * separately installed painter.
 */
#include <chrono>
#include <utility>

#include "engine/render/backend.h"

namespace engine {

void HeadlessBackend::Render(const DrawList& list) {
  // Text layouts and nodes are copied as bare pointers, so they must still be alive when a
  // screenshot paints this frame.
  last_ = list;
  ++frames_;
}

namespace {
HeadlessBackend::FramePainter& Painter() {
  // Shared by all headless backends and built on first use, so it can be set at any time.
  static HeadlessBackend::FramePainter painter;
  return painter;
}
}  // namespace

void HeadlessBackend::SetFramePainter(FramePainter painter) {
  Painter() = std::move(painter);
}

bool HeadlessBackend::Screenshot(const std::string& pngPath, std::string& error) {
  if (!Painter()) {
    error = "this build draws no pixels without a window; cannot write " + pngPath;
    return false;
  }
  if (frames_ == 0) {
    error = "no frame was drawn yet; cannot write " + pngPath;
    return false;
  }
  return Painter()(last_, pngPath, error);
}

double HeadlessBackend::NowSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
