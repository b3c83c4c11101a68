#pragma once
// Push messages from our own game server. There is no phone push service here, so the
// adapter asks the server for new messages ("/api/push/poll/") while a screen that shows
// them is in front, every few seconds, less often while nothing arrives, and not at all
// while the game is in the background. Messages reach the handler on the main thread.
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "client/platform/http/HttpClient.h"

namespace engine {
class World;
}

namespace Zekora::Platform {

struct PushMessage {
  std::int64_t id = 0;
  std::string kind;  // "turn", "rival", "invite", "cancel", "finished"
  std::int64_t gameId = 0;
  std::string text;
  std::int64_t createdAt = 0;
};

// What the start-up dependency check found.
enum class PushAvailability { Available, Missing, Failed };
const char* ToString(PushAvailability a);

class PushService {
 public:
  static constexpr const char* kPollPath = "/api/push/poll/";
  // The screens that show push messages.
  static constexpr const char* kHomeScreen = "home";
  static constexpr const char* kMatchScreen = "competition";
  static constexpr const char* kGamesList = "games_list";

  struct Options {
    double interval = 3;      // seconds between polls while messages come
    double maxInterval = 24;  // the longest wait after polls that brought nothing
    // Runs off the main thread at start-up; the local service is always there.
    std::function<PushAvailability()> dependencyCheck;
  };

  // `baseUrl` and `playerToken` are read at each poll (the server address may change and the
  // player signs in later).
  PushService(engine::World& world, HttpClient& http, std::function<std::string()> baseUrl,
              std::function<std::string()> playerToken, std::string deviceId, Options options);
  PushService(engine::World& world, HttpClient& http, std::function<std::string()> baseUrl,
              std::function<std::string()> playerToken, std::string deviceId)
      : PushService(world, http, std::move(baseUrl), std::move(playerToken), std::move(deviceId), Options{}) {
  }
  ~PushService();
  PushService(const PushService&) = delete;
  PushService& operator=(const PushService&) = delete;

  // The service installed for this run, or none.
  static PushService* Current() { return current_; }
  static void SetCurrent(PushService* service) { current_ = service; }

  // A screen that shows push messages says when it is shown and hidden; polls run while any is.
  static void SetActiveScreen(std::string_view screen, bool shown);
  static bool AnyScreenShown() { return !shownScreens_.empty(); }

  void SetMessageHandler(std::function<void(const PushMessage&)> handler) { handler_ = std::move(handler); }
  // Starts polling (nothing is asked of the server before).
  void Start() { started_ = true; }
  void Stop() { started_ = false; }
  bool started() const { return started_; }
  // The game went to the background or came back.
  void SetInBackground(bool background);

  // Asks for this device's token; `done` runs on a later frame with it.
  void RequestToken(std::function<void(std::string token)> done);
  const std::string& token() const { return token_; }

  // Runs the dependency check on its own thread; `done` gets the result on the main thread.
  // False when the check could not be started.
  bool CheckDependencies(std::function<void(PushAvailability)> done);

  // Seconds until the next poll may go, the wait chosen after the last answer, and the
  // highest message id seen.
  double nextPollIn() const { return wait_; }
  double interval() const { return interval_; }
  std::int64_t lastId() const { return lastId_; }
  int polls() const { return polls_; }
  int answers() const { return answers_; }

 private:
  void Frame(float dt);
  void Poll();
  void Answered(const HttpResponse& response);

  engine::World& world_;
  HttpClient& http_;
  std::function<std::string()> baseUrl_, playerToken_;
  std::string deviceId_;
  Options options_;
  std::function<void(const PushMessage&)> handler_;
  int hook_ = 0;
  bool started_ = false;
  bool background_ = false;
  bool caughtUp_ = false;  // the first answer only marks where this run starts
  HttpClient::Id inFlight_ = 0;
  double interval_;
  double wait_ = 0;
  std::int64_t lastId_ = 0;
  int polls_ = 0;
  int answers_ = 0;
  std::string token_;
  std::function<void(std::string)> tokenDone_;
  int tokenFrames_ = -1;
  std::future<PushAvailability> check_;
  std::function<void(PushAvailability)> checkDone_;

  static inline PushService* current_ = nullptr;
  static inline std::set<std::string, std::less<>> shownScreens_;
};

// The push-analytics side: who this device is and its tags (kept here and logged).
struct PushAnalytics {
  std::string userId;
  std::set<std::string> tags;
  void Login(std::string id);
  void AddTag(std::string tag);
};

}  // namespace Zekora::Platform
