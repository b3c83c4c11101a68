/*
 * Implements the shared services behind the request runners: base address, client polling, stored
 * token, request keys and error texts. The base address comes from the setting, the stored
 * override or the command line, and baseUrlFixed decides between the last two.
 */
#include "client/core/web/WebService.h"

#include <openssl/rand.h>

#include <filesystem>

#include "client/core/serial/Json.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/ConnectionStatus.h"
#include "client/platform/http/FramePump.h"

namespace Zekora::Web {

void WebService::EnsurePumped(engine::World& world) {
  Platform::PollEachFrame(world, Http());
}

void WebService::FetchRemoteConfigs(engine::World& world, Platform::LocalAnalyticsService& analytics) {
  std::string override = CurrentServerOverride();
  // The stored override is applied here, before the fetch uses BASE_URL, unless the command line
  // has already fixed the address.
  if (!override.empty() && !baseUrlFixed) BASE_URL = override;
  EnsurePumped(world);
  analytics.FetchRemoteConfigs(Http(), BASE_URL);
}

Platform::ImageLoader& WebService::Images() {
  // One loader for the whole run: one memory cache, and one download per address however
  // many screens ask for it.
  static Platform::ImageLoader loader(
      Http(), std::filesystem::path(Project::Common::Controllers::DataManager::DataFolder()) / "images");
  return loader;
}

void WebService::SetServerForRun(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  BASE_URL = std::move(url);
  baseUrlFixed = true;
}

// Empty until the game data is loaded.
std::string WebService::CurrentToken() {
  const auto& data = Project::Common::Controllers::DataManager::gameData;
  return data ? data->user.token : std::string();
}

std::string WebService::CurrentServerOverride() {
  const auto& data = Project::Common::Controllers::DataManager::gameData;
  return data ? data->localData.SvAddress : std::string();
}

std::string WebService::NewRequestKey() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};  // without a key the request is sent as it is
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: byte 0xA7 gives "a7", so 16 bytes make 32 digits.
    key += digits[b >> 4];
    key += digits[b & 15];
  }
  return key;
}

void WebService::MarkConnected() {
  auto& status = connectionStatus;
  // The states "notStarted" and "initialized" are left alone; a success only undoes
  // "disconnected".
  if (status.Value() == "disconnected") status.Value("connected");
}

std::string WebService::ServerErrorLog(const std::string& uri, long status, const std::string& error,
                                       const std::string& body) {
  return "ServerError:\napi: " + uri + "\ncode: " + std::to_string(status) + "\nerror: " + error +
         "\ndescription:\n" + body;
}

std::optional<Models::IQModel> WebService::DecodeErrorBody(const std::string& body) {
  if (body.empty()) return std::nullopt;
  Models::IQModel model;
  std::string error;
  // A body that does not decode counts as no model, so the caller still has the raw text to log.
  if (!Serial::Decode(body, model, error)) return std::nullopt;
  return model;
}

}  // namespace Zekora::Web
