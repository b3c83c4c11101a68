#pragma once
// A render backend draws the frame's draw list and feeds the window's input back
// to the engine. The core ships the headless one (records, draws nothing); the
// media library provides the SDL window.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/draw_list.h"

namespace engine {

class InputQueue;

struct WindowOptions {
  std::string title = "Norvane";
  int width = 540, height = 960;  // window pixels
  Vec2 designSize{1080, 1920};    // the screen in design units
  bool resizable = true;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  // Moves pending window events into the engine's input queue (pointer positions
  // converted to design units, origin top-left, y down). Returns false when the
  // window was closed.
  virtual bool PumpEvents(InputQueue& input) = 0;
  virtual void Render(const DrawList& list) = 0;
  // Writes the last rendered frame as PNG. False with a reason when it cannot.
  virtual bool Screenshot(const std::string& pngPath, std::string& error) = 0;
  virtual bool IsHeadless() const = 0;
  // Monotonic seconds; the window uses the real clock.
  virtual double NowSeconds() const = 0;
};

// Keeps a copy of the last draw list; draws nothing and has no window.
class HeadlessBackend : public RenderBackend {
 public:
  // Writes a draw list as a PNG without a window; installed by the media library so
  // headless runs can still take screenshots. Unset in builds without it.
  using FramePainter = std::function<bool(const DrawList&, const std::string&, std::string&)>;
  static void SetFramePainter(FramePainter painter);

  bool PumpEvents(InputQueue&) override { return true; }
  void Render(const DrawList& list) override;
  bool Screenshot(const std::string& pngPath, std::string& error) override;
  bool IsHeadless() const override { return true; }
  double NowSeconds() const override;
  const DrawList& lastFrame() const { return last_; }
  int framesRendered() const { return frames_; }

 private:
  DrawList last_;
  int frames_ = 0;
};

}  // namespace engine
