/*
 * Answers the game's questions about the device from one process-wide object. The data folder is
 * chosen on first use and remembered. The device identifier lives in a file inside that folder, so
 * asking for it creates the folder first, and changing the folder drops the remembered identifier.
 * Addresses are checked against a short list of schemes, recorded, then given to an installed
 * opener or to a spawned xdg-open.
 */
#include "engine/platform/platform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/assets.h"
#include "engine/core/log.h"

extern char** environ;

namespace engine {
namespace fs = std::filesystem;

Platform& GetPlatform() {
  // The device is one per process.
  static Platform platform;
  return platform;
}

void Platform::SetDataDir(std::string dir) {
  dataDir_ = std::move(dir);
  // The remembered identifier belongs to the old folder; the next request reads or makes the new
  // folder's own.
  deviceId_.clear();
}

const std::string& Platform::DataDir() {
  // A variable that is set but empty counts as unset. With only HOME=/home/a the result is
  // /home/a/.local/share/norvane.
  if (dataDir_.empty()) {
    if (const char* env = std::getenv("NORVANE_DATA_DIR"); env && *env) {
      dataDir_ = env;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
      dataDir_ = (fs::path(xdg) / "norvane").string();
    } else if (const char* home = std::getenv("HOME"); home && *home) {
      dataDir_ = (fs::path(home) / ".local" / "share" / "norvane").string();
    } else {
      dataDir_ = (fs::temp_directory_path() / "norvane").string();
    }
  }
  std::error_code ec;
  // Runs on every call, so a folder deleted meanwhile comes back. On failure the path is still
  // returned, and file access under it may fail.
  fs::create_directories(dataDir_, ec);
  if (ec) LogError("cannot create the data folder " + dataDir_ + ": " + ec.message());
  return dataDir_;
}

std::string Platform::AppVersion() const {
#ifdef NORVANE_VERSION
  return NORVANE_VERSION;
#else
  return "0.0.0";
#endif
}

std::string Platform::DeviceUniqueIdentifier() {
  if (!deviceId_.empty()) return deviceId_;
  fs::path file = fs::path(DataDir()) / "device_id";
  std::string stored;
  if (ReadTextFile(file.string(), stored)) {
    while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r' || stored.back() == ' '))
      stored.pop_back();
    bool hex = stored.size() == 32 && stored.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (hex) return deviceId_ = stored;
    LogWarning("device identifier in " + file.string() + " is unreadable; making a new one");
  }
  std::random_device rd;
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  // Each draw gives four digits from its low 16 bits, lowest first: a value ending in 0x12ab adds
  // "ba21". Eight draws make the 32 digits checked above.
  for (int i = 0; i < 8; ++i) {
    unsigned v = rd();
    for (int k = 0; k < 4; ++k) id += kHex[(v >> (k * 4)) & 0xF];
  }
  // Written beside and renamed, so a crash never leaves half an identifier.
  fs::path tmp = file;
  tmp += ".tmp";
  {
    // The inner block closes the stream, so the text is flushed before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << id << '\n';
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) LogError("cannot keep the device identifier in " + file.string() + ": " + ec.message());
  return deviceId_ = id;
}

bool IsOpenableUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:", "market://"}) {
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) {
      for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
      return true;
    }
  }
  return false;
}

bool Platform::OpenURL(std::string_view url) {
  std::string u(url);
  if (!IsOpenableUrl(u)) {
    LogWarning("refused to open address \"" + u + "\"");
    return false;
  }
  // Recorded before launching, so the list also holds addresses whose launch then failed, but not
  // refused ones.
  opened_.push_back(u);
  if (opener_) return opener_(u);
  // The address goes as one argument to the desktop's opener; no shell sees it.
  pid_t pid = 0;
  char prog[] = "xdg-open";
  // The argument array takes non-const pointers, hence a writable copy with its own terminator.
  std::vector<char> arg(u.begin(), u.end());
  arg.push_back('\0');
  char* argv[] = {prog, arg.data(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    LogWarning("cannot start xdg-open for " + u);
    return false;
  }
  // xdg-open returns at once; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace engine
