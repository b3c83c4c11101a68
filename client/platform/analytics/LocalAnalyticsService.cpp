/*
 * Writes analytics events as JSON lines to a local log that is rotated by size, and also keeps
 * named timers and fetches remote config values. Each event method builds a JSON object and hands
 * it to Record, which stamps it and either queues it in early_ or passes it to Write, depending on
 * whether Initialize has run. Write starts a new file through Rotate when the next line would not
 * fit. Timers and the remote config fetch work apart from the log.
 */
#include "client/platform/analytics/LocalAnalyticsService.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include "engine/core/log.h"

namespace Zekora::Platform {

const char* ToString(ResourceFlow flow) {
  return flow == ResourceFlow::Source ? "source" : "sink";
}

const char* ToString(ProgressionStatus status) {
  // No default case, so a compiler can warn when an enumerator is added without a name; "unknown"
  // is reached only by a value outside the enum.
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  return "unknown";
}

const char* ToString(ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::Debug:
      return "debug";
    case ErrorSeverity::Info:
      return "info";
    case ErrorSeverity::Warning:
      return "warning";
    case ErrorSeverity::Error:
      return "error";
    case ErrorSeverity::Critical:
      return "critical";
  }
  return "unknown";
}

const char* ToString(AdAction action) {
  switch (action) {
    case AdAction::Clicked:
      return "clicked";
    case AdAction::Show:
      return "show";
    case AdAction::FailedShow:
      return "failed_show";
    case AdAction::RewardReceived:
      return "reward_received";
    case AdAction::Request:
      return "request";
    case AdAction::Loaded:
      return "loaded";
  }
  return "unknown";
}

const char* ToString(AdType type) {
  switch (type) {
    case AdType::Video:
      return "video";
    case AdType::RewardedVideo:
      return "rewarded_video";
    case AdType::Playable:
      return "playable";
    case AdType::Interstitial:
      return "interstitial";
    case AdType::OfferWall:
      return "offer_wall";
    case AdType::Banner:
      return "banner";
  }
  return "unknown";
}

LocalAnalyticsService::LocalAnalyticsService(Options options) : options_(std::move(options)) {
  // Rotate treats 0 as keeping no old files; a negative count would miss that test and build names
  // such as events.-1.jsonl.
  if (options_.keptOldFiles < 0) options_.keptOldFiles = 0;
}

LocalAnalyticsService::~LocalAnalyticsService() {
  // The response callback captures this, so a fetch still under way is aborted before the object
  // goes. The HttpClient therefore has to live at least as long as its pending fetch.
  if (fetchClient_ != nullptr) fetchClient_->Abort(fetchId_);
}

std::filesystem::path LocalAnalyticsService::OldLogPath(int n) const {
  return options_.folder / ("events." + std::to_string(n) + ".jsonl");
}

// Time in seconds for the timers; an injected clock must use the same unit. steady_clock is
// unaffected by changes to the system time, so durations stay true.
double LocalAnalyticsService::Now() const {
  if (options_.clock) return options_.clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void LocalAnalyticsService::SetCustomUserId(const std::string& id) {
  userId_ = id;
}

void LocalAnalyticsService::SetCustomDimension(int index, const std::string& value) {
  // Callers count from 1 and the array from 0. A new value shows only in events recorded from then
  // on.
  if (index >= 1 && index <= 3) dimensions_[index - 1] = value;
}

// Opens the log, writes out the events queued so far and then records the session start. A second
// call does nothing.
void LocalAnalyticsService::Initialize() {
  if (initialized_) return;
  std::error_code ec;
  std::filesystem::create_directories(options_.folder, ec);
  // Picks up the size of a log left by an earlier run, since the file is opened for appending and
  // the limit covers its old content too.
  size_ = std::filesystem::exists(LogPath(), ec) ? std::filesystem::file_size(LogPath(), ec) : 0;
  if (ec) size_ = 0;
  out_.open(LogPath(), std::ios::binary | std::ios::app);
  if (!out_) engine::LogError("Analytics log cannot be opened: " + LogPath().string());
  initialized_ = true;
  auto early = std::move(early_);
  // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
  early_.clear();
  // Goes to Write and not to Record, which would give the events a new number and time in place of
  // those from when they were raised.
  for (auto& event : early) Write(event);
  Record({{"category", "session_start"}});
}

// Stamps the event with the state of this moment. Events raised before Initialize therefore keep
// the user id and dimensions that applied then, and seq follows the order of the calls.
void LocalAnalyticsService::Record(nlohmann::json event) {
  using namespace std::chrono;
  event["seq"] = ++sequence_;
  event["time"] = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  event["user_id"] = userId_;
  event["custom_01"] = dimensions_[0];
  event["custom_02"] = dimensions_[1];
  event["custom_03"] = dimensions_[2];
  if (!initialized_) {
    early_.push_back(std::move(event));
    return;
  }
  Write(event);
}

void LocalAnalyticsService::Write(const nlohmann::json& event) {
  // Invalid UTF-8 from a caller is replaced, never allowed to throw out of an event.
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // With a limit of 1000 and 950 bytes written, a line of 50 still fits and one of 60 rotates
  // first. An empty file takes a line of any length, so an oversized event does not cause a
  // rotation that could not help.
  if (size_ > 0 && size_ + line.size() > options_.maxFileBytes) Rotate();
  if (!out_) return;
  out_ << line;
  // Flushed per event, so that lines already written do not wait in the stream's buffer if the
  // game ends abruptly.
  out_.flush();
  size_ += line.size();
}

// Moves the current log aside and starts an empty one. With keptOldFiles 3, events.3 is removed, 2
// becomes 3, 1 becomes 2 and the current log becomes events.1.
void LocalAnalyticsService::Rotate() {
  // Closed first, because Windows does not normally let an open file be renamed or removed.
  out_.close();
  std::error_code ec;
  if (options_.keptOldFiles == 0) {
    std::filesystem::remove(LogPath(), ec);
  } else {
    std::filesystem::remove(OldLogPath(options_.keptOldFiles), ec);
    // Runs from the highest number down, so each target name is already free; going upwards would
    // overwrite files not yet moved.
    for (int n = options_.keptOldFiles - 1; n >= 1; --n) {
      if (std::filesystem::exists(OldLogPath(n), ec))
        std::filesystem::rename(OldLogPath(n), OldLogPath(n + 1), ec);
    }
    std::filesystem::rename(LogPath(), OldLogPath(1), ec);
  }
  out_.clear();
  // Truncating makes the file start empty even when the rename did not succeed, which agrees with
  // size_ = 0.
  out_.open(LogPath(), std::ios::binary | std::ios::trunc);
  size_ = 0;
}

void LocalAnalyticsService::DesignEvent(const std::string& eventId, std::optional<double> value) {
  nlohmann::json event = {{"category", "design"}, {"event_id", eventId}};
  // JSON has no form for NaN or infinity, so such a value is left out and the event is still
  // recorded.
  if (value && std::isfinite(*value)) event["value"] = *value;
  Record(std::move(event));
}

void LocalAnalyticsService::ResourceEvent(ResourceFlow flow, const std::string& currency, double amount,
                                          const std::string& itemType, const std::string& itemId) {
  Record({{"category", "resource"},
          {"flow", ToString(flow)},
          {"currency", currency},
          {"amount", std::isfinite(amount) ? amount : 0.0},
          {"item_type", itemType},
          {"item_id", itemId}});
}

void LocalAnalyticsService::ProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                             const std::string& progression2, const std::string& progression3,
                                             std::optional<int> score) {
  std::string id = progression1;
  // Joins the non-empty parts with colons: "world", "" and "boss" give "world:boss", with no empty
  // place for the missing part.
  for (const std::string* part : {&progression2, &progression3}) {
    if (!part->empty()) id += ":" + *part;
  }
  nlohmann::json event = {{"category", "progression"}, {"status", ToString(status)}, {"event_id", id}};
  if (score) event["score"] = *score;
  Record(std::move(event));
}

void LocalAnalyticsService::ErrorEvent(ErrorSeverity severity, const std::string& message) {
  Record({{"category", "error"}, {"severity", ToString(severity)}, {"message", message}});
}

void LocalAnalyticsService::AdEvent(AdAction action, AdType type, const std::string& sdkName,
                                    const std::string& placement) {
  Record({{"category", "ads"},
          {"action", ToString(action)},
          {"ad_type", ToString(type)},
          {"ad_sdk_name", sdkName},
          {"ad_placement", placement}});
}

void LocalAnalyticsService::StartTimer(const std::string& name) {
  // Overwrites a timer of the same name, dropping the time it had gathered.
  timers_[name] = Timer{0, Now(), true};
}

void LocalAnalyticsService::PauseTimer(const std::string& name) {
  auto it = timers_.find(name);
  if (it == timers_.end() || !it->second.running) return;
  // Banks the stretch since the last start. A timer already paused was turned away above, so no
  // stretch is added twice.
  it->second.accumulated += Now() - it->second.startedAt;
  it->second.running = false;
}

void LocalAnalyticsService::ResumeTimer(const std::string& name) {
  auto it = timers_.find(name);
  if (it == timers_.end() || it->second.running) return;
  // Only the start of the new stretch moves; the time banked by earlier pauses stays in
  // accumulated.
  it->second.startedAt = Now();
  it->second.running = true;
}

std::optional<long long> LocalAnalyticsService::StopTimer(const std::string& name) {
  auto it = timers_.find(name);
  if (it == timers_.end()) return std::nullopt;
  // Started at 10, paused at 12.5, resumed at 20 and stopped at 21, a timer has 2.5 banked plus 1
  // running, which returns 3500 ms. A paused timer adds nothing to its banked time.
  double seconds = it->second.accumulated + (it->second.running ? Now() - it->second.startedAt : 0.0);
  timers_.erase(it);
  return std::llround(seconds * 1000.0);
}

// Asks the server for the config values and applies them when the answer arrives. A non-null
// fetchClient_ means that a request is under way, and fetchId_ identifies it for Abort.
HttpClient::Id LocalAnalyticsService::FetchRemoteConfigs(HttpClient& http, const std::string& baseUrl) {
  HttpRequest request;
  request.url = baseUrl + "/api/remote_config/";
  // One fetch at a time: the earlier one is aborted on the client that sent it, which may differ
  // from `http`.
  if (fetchClient_ != nullptr) fetchClient_->Abort(fetchId_);
  // Set before Send, so that the callback clearing it has the last word even if it were to run
  // during the call.
  fetchClient_ = &http;
  fetchId_ = http.Send(std::move(request), [this](HttpResponse response) {
    fetchClient_ = nullptr;
    // On a failed request ApplyJson is not reached, so the values already held stay in use.
    if (response.networkError || response.httpError) {
      engine::LogWarning("Remote config not received: " + std::to_string(response.status) + " " +
                         response.error);
      return;
    }
    std::string error;
    if (!remoteConfigs_.ApplyJson(response.body, error))
      engine::LogWarning("Remote config not applied: " + error);
  });
  return fetchId_;
}

}  // namespace Zekora::Platform
