#include <chrono>

#include "engine/render/backend.h"

namespace engine {

void HeadlessBackend::Render(const DrawList& list) {
  last_ = list;
  ++frames_;
}

bool HeadlessBackend::Screenshot(const std::string& pngPath, std::string& error) {
  error = "the headless backend draws no pixels; cannot write " + pngPath;
  return false;
}

double HeadlessBackend::NowSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
