#include "engine/core/log.h"

#include <spdlog/spdlog.h>

#include <map>

namespace engine {
namespace {
// The listener table is one of the engine's few static registries: the log is
// reachable from everywhere, including code that has no World at hand.
struct Listeners {
  int next = 1;
  std::map<int, LogListener> table;
};
Listeners& GetListeners() {
  static Listeners listeners;
  return listeners;
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
  switch (level) {
    case LogLevel::Info:
      spdlog::info("{}", message);
      break;
    case LogLevel::Warning:
      spdlog::warn("{}", message);
      break;
    case LogLevel::Error:
      spdlog::error("{}", message);
      break;
  }
  // Copy so a listener may remove itself while being called.
  auto table = GetListeners().table;
  for (auto& [id, fn] : table) fn(level, message);
}

int AddLogListener(LogListener listener) {
  auto& l = GetListeners();
  int id = l.next++;
  l.table.emplace(id, std::move(listener));
  return id;
}

void RemoveLogListener(int id) {
  GetListeners().table.erase(id);
}

LogCapture::LogCapture()
    : id_(AddLogListener([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
      })) {}
LogCapture::~LogCapture() {
  RemoveLogListener(id_);
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace engine
