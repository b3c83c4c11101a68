#pragma once
// The device as the game sees it: the persistent data folder, the app version,
// a device identifier, the frame-rate target, quitting, and the system browser.
// One per process (it stands for the device), reached with GetPlatform().
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Platform {
 public:
  // The per-user data folder, created on first use. Chosen from, in order:
  // SetDataDir (the --data-dir flag), $NORVANE_DATA_DIR, $XDG_DATA_HOME/norvane,
  // ~/.local/share/norvane.
  const std::string& DataDir();
  void SetDataDir(std::string dir);

  std::string AppVersion() const;
  // Random 128-bit hex, created once and kept in the data folder.
  std::string DeviceUniqueIdentifier();

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps > 0 ? fps : 60; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  void ResetQuit() { quitRequested_ = false; }

  // Opens an address in the system browser. Only http, https, mailto, tel and
  // market addresses are passed on, and never through a shell.
  bool OpenURL(std::string_view url);
  // Replaces the browser launcher (tests record instead of launching).
  void SetUrlOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  std::string dataDir_;
  std::string deviceId_;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  std::function<bool(const std::string&)> opener_;
  std::vector<std::string> opened_;
};

Platform& GetPlatform();

// True for addresses OpenURL accepts.
bool IsOpenableUrl(std::string_view url);

}  // namespace engine
