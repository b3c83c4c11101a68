#pragma once
// What every request runner shares, whatever its reply type: the server's base address,
// the time-out, the HTTP client and the per-frame pumping of that client.

#include <functional>
#include <optional>
#include <string>

#include "client/core/ClientSettings.h"
#include "client/core/models/Generic.h"
#include "client/platform/analytics/LocalAnalyticsService.h"
#include "client/platform/http/HttpClient.h"
#include "client/platform/image/ImageLoader.h"

namespace engine {
class World;
}

namespace Zekora::Web {

// The production server (a setting), replaced by the developer override or --server.
inline const std::string& kProductionBaseUrl = ClientSettings::productionServer;

struct WebService {
  // Scheme and host of the game server, without a trailing "/".
  static inline std::string BASE_URL = kProductionBaseUrl;
  // Set by --server: the address given on the command line wins over the stored
  // developer override for the whole run.
  static inline bool baseUrlFixed = false;
  static inline double timeoutSeconds = 7.0;
  // The client the runners send through; the process's shared one unless a tool or a
  // test supplies its own.
  static inline Platform::HttpClient* http = nullptr;

  static Platform::HttpClient& Http() { return http != nullptr ? *http : Platform::HttpClient::Shared(); }
  // Installs, once per world, the frame hook that polls the HTTP client.
  static void EnsurePumped(engine::World& world);
  // Asks the game server for the A/B values of `analytics` through Http(), polled by the
  // frames of `world`; until they arrive (or when they never do) the built-in defaults hold.
  static void FetchRemoteConfigs(engine::World& world, Platform::LocalAnalyticsService& analytics);
  // The run's picture loader: downloads through Http(), cached under the data folder's
  // "images". Made on first use, so the data folder must be set before.
  static Platform::ImageLoader& Images();
  // Makes `url` the base address for this run ("--server URL"); a trailing "/" is dropped.
  static void SetServerForRun(std::string url);

  // The stored player token and the developer's server override, read at each request.
  static std::string CurrentToken();
  static std::string CurrentServerOverride();

  // The warning written for an HTTP error status.
  static std::string ServerErrorLog(const std::string& uri, long status, const std::string& error,
                                    const std::string& body);
  // The error body as an IQModel; none when it is empty or not such JSON.
  static std::optional<Models::IQModel> DecodeErrorBody(const std::string& body);
  // A fresh random key for one request and its resend (32 hex digits).
  static std::string NewRequestKey();
  // Called when a request succeeds: a lost connection is now back.
  static void MarkConnected();
};

}  // namespace Zekora::Web
