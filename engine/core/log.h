#pragma once
// The engine log. Lines go to spdlog's default logger and to any listeners
// (tests listen to check what was reported).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

void Log(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view m) {
  Log(LogLevel::Info, m);
}
inline void LogWarning(std::string_view m) {
  Log(LogLevel::Warning, m);
}
inline void LogError(std::string_view m) {
  Log(LogLevel::Error, m);
}

using LogListener = std::function<void(LogLevel, std::string_view)>;
// Returns an id for RemoveLogListener.
int AddLogListener(LogListener listener);
void RemoveLogListener(int id);

// Collects log lines while alive; handy in tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t Count(LogLevel level) const;

 private:
  int id_;
  std::vector<Line> lines_;
};

}  // namespace engine
