/*
 * Asks the game server for new messages from a per-frame hook and hands the fresh ones to a
 * handler. Frame first settles a pending token request and a finished dependency check, then
 * counts wait_ down and calls Poll; Answered reads the reply, moves lastId_ forward and chooses
 * the next wait. A nonzero inFlight_ holds back the next poll, so requests do not overlap. The set
 * of shown screens is static: it is shared between instances and can be filled before one exists.
 */
#include "client/platform/push/PushService.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Zekora::Platform {

const char* ToString(PushAvailability a) {
  switch (a) {
    case PushAvailability::Available:
      return "available";
    case PushAvailability::Missing:
      return "missing";
    case PushAvailability::Failed:
      return "failed";
  }
  return "failed";
}

PushService::PushService(engine::World& world, HttpClient& http, std::function<std::string()> baseUrl,
                         std::function<std::string()> playerToken, std::string deviceId, Options options)
    : world_(world),
      http_(http),
      baseUrl_(std::move(baseUrl)),
      playerToken_(std::move(playerToken)),
      deviceId_(std::move(deviceId)),
      options_(std::move(options)),
      interval_(options_.interval) {
  // The hook captures this, so the destructor has to remove it before the object goes.
  hook_ =
      world_.AddFrameHook(engine::FramePhase::AfterUpdate, [this](engine::World&, float dt) { Frame(dt); });
}

PushService::~PushService() {
  world_.RemoveFrameHook(hook_);
  // The response callback also captures this; a request still under way must not answer into a
  // destroyed service.
  if (inFlight_ != 0) http_.Abort(inFlight_);
  if (current_ == this) current_ = nullptr;
}

void PushService::SetActiveScreen(std::string_view screen, bool shown) {
  // This is a set, not a counter: a screen shown twice is gone after one hide.
  if (shown)
    shownScreens_.emplace(screen);
  else if (auto it = shownScreens_.find(screen); it != shownScreens_.end())
    shownScreens_.erase(it);
}

void PushService::SetInBackground(bool background) {
  background_ = background;
  // Coming back, look at once: messages may have waited.
  if (!background) wait_ = 0;
}

void PushService::RequestToken(std::function<void(std::string)> done) {
  tokenDone_ = std::move(done);
  // Frame tests the counter and then lowers it: 1 becomes 0 on the next frame, and the frame after
  // that finds 0, runs the callback and leaves -1, which means idle. A second request before then
  // replaces the first callback.
  tokenFrames_ = 1;
}

bool PushService::CheckDependencies(std::function<void(PushAvailability)> done) {
  auto check =
      options_.dependencyCheck ? options_.dependencyCheck : [] { return PushAvailability::Available; };
  try {
    check_ = std::async(std::launch::async, check);
  } catch (const std::exception& e) {
    engine::LogError(std::string("Push dependency check could not start: ") + e.what());
    return false;
  }
  checkDone_ = std::move(done);
  return true;
}

void PushService::Frame(float dt) {
  if (tokenFrames_ >= 0 && tokenFrames_-- == 0) {
    token_ = "norvane-" + deviceId_;
    // Moved out before the call, so a callback that asks for another token does not have its new
    // request wiped.
    auto done = std::move(tokenDone_);
    tokenDone_ = nullptr;
    if (done) done(token_);
  }
  // A zero wait only asks whether the thread is done and never blocks the frame. After get() the
  // future is no longer valid, so each check reports once.
  if (check_.valid() && check_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    PushAvailability result = PushAvailability::Failed;
    try {
      // An exception thrown inside the check comes out here, and result then keeps Failed.
      result = check_.get();
    } catch (const std::exception& e) {
      engine::LogError(std::string("Push dependency check failed: ") + e.what());
    }
    auto done = std::move(checkDone_);
    checkDone_ = nullptr;
    if (done) done(result);
  }

  if (!started_ || background_ || !AnyScreenShown() || inFlight_ != 0) return;
  wait_ -= dt;
  if (wait_ > 0) return;
  Poll();
}

void PushService::Poll() {
  std::string token = playerToken_ ? playerToken_() : std::string();
  std::string base = baseUrl_ ? baseUrl_() : std::string();
  // Without a player token or an address nothing is sent; the next try comes after the current
  // interval, which is not lengthened.
  if (token.empty() || base.empty()) {
    wait_ = interval_;
    return;
  }
  HttpRequest request;
  request.url = base + kPollPath + "?since=" + std::to_string(lastId_);
  request.headers.emplace_back("Authorization", "Token " + token);
  ++polls_;
  inFlight_ = http_.Send(std::move(request), [this](HttpResponse response) {
    inFlight_ = 0;
    Answered(response);
  });
}

void PushService::Answered(const HttpResponse& response) {
  std::vector<PushMessage> arrived;
  if (response.status == 200) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an array and
    // ends in the warning below.
    auto j = nlohmann::json::parse(response.body, nullptr, false);
    if (j.is_array()) {
      for (const auto& m : j) {
        if (!m.is_object() || !m.contains("id") || !m["id"].is_number_integer()) continue;
        PushMessage msg;
        msg.id = m["id"].get<std::int64_t>();
        // lastId_ moves only after the loop, so order within an answer does not matter: with
        // lastId_ 10, ids 12, 11, 9 keep 12 and 11, and lastId_ becomes 12.
        if (msg.id <= lastId_) continue;
        if (auto k = m.find("kind"); k != m.end() && k->is_string()) msg.kind = k->get<std::string>();
        if (auto g = m.find("game_id"); g != m.end() && g->is_number_integer())
          msg.gameId = g->get<std::int64_t>();
        if (auto t = m.find("text"); t != m.end() && t->is_string()) msg.text = t->get<std::string>();
        if (auto c = m.find("created_at"); c != m.end() && c->is_number_integer())
          msg.createdAt = c->get<std::int64_t>();
        arrived.push_back(std::move(msg));
      }
    } else {
      engine::LogWarning("Push poll: the answer is not a list of messages");
    }
  } else {
    engine::LogWarning("Push poll failed: " +
                       (response.error.empty() ? std::to_string(response.status) : response.error));
  }
  for (const auto& m : arrived) lastId_ = std::max(lastId_, m.id);

  // What came before this run is on the screens already: they load it when they open.
  const bool deliver = caughtUp_;
  if (response.status == 200) caughtUp_ = true;
  if (deliver && !arrived.empty()) {
    interval_ = options_.interval;
    for (const auto& m : arrived)
      if (handler_) handler_(m);
  } else {
    // Quiet or failed polls double the wait up to the limit: by default 3, 6, 12, 24, then 24
    // again. The first successful answer lands here too, even with messages in it.
    interval_ = std::min(interval_ * 2, options_.maxInterval);
  }
  wait_ = interval_;
  ++answers_;
}

void PushAnalytics::Login(std::string id) {
  userId = std::move(id);
  engine::LogInfo("Push analytics: logged in");
}

void PushAnalytics::AddTag(std::string tag) {
  tags.insert(std::move(tag));
}

}  // namespace Zekora::Platform
