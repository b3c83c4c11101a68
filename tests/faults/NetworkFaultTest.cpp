// The client's request runner against a real norvane-server through a proxy that misbehaves:
// the server gone, the connection dropped before or after the request arrived, a 500, a reply
// slower than the time-out. Each ends in the right callback, a paid request is never applied
// twice however often the runner resends it, the store on disk stays whole, and the next
// request after the fault goes through.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "FaultProxy.h"
#include "ServerProcess.h"
#include "client/core/WebServiceController.h"
#include "client/core/models/Models.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"
#include "client/core/web/ConnectionStatus.h"
#include "client/core/web/WebService.h"
#include "engine/core/world.h"

namespace {

using faults::ProxyMode;
using Project::Common::Controllers::DataManager;
using Zekora::Controllers::WebServiceController;
using Zekora::Models::IQModel;
using Zekora::Web::WebService;

struct Outcome {
  int successes = 0;
  int errors = 0;
  long long code = -1;
  std::optional<IQModel> data;
  bool done() const { return successes + errors > 0; }
};

class NetworkFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new play_test::ServerProcess(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->ready()) << "norvane-server did not start";
    const std::string url = server_->url();
    proxy_ = std::make_unique<faults::FaultProxy>(std::stoi(url.substr(url.rfind(':') + 1)));
    folder_ = std::filesystem::temp_directory_path() / ("norvane-net-faults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    DataManager::SetDataFolder(folder_.string());
    // A player of its own with 1000 coins, and a store saved before anything goes wrong.
    httplib::Client direct("127.0.0.1", proxy_port_of(url));
    auto r = direct.Get("/user_management/create_random_user/?start_coin=1000");
    ASSERT_TRUE(r && r->status == 200);
    Zekora::Models::GameData data;
    data.user.token = nlohmann::json::parse(r->body).at("auth_token").get<std::string>();
    data.user.username = "player";
    ASSERT_TRUE(DataManager::SetDb(data));
    saved_ = data.ToXmlText();

    WebService::http = &http_;
    WebService::BASE_URL = proxy_->url();
    WebService::baseUrlFixed = true;
    WebService::timeoutSeconds = 7.0;
    proxy_->set_delay_ms(4000);
    Zekora::Web::connectionStatus.value = "initialized";
    owner_ = world_.CreateNode("owner");
  }
  void TearDown() override {
    WebService::http = nullptr;
    WebService::BASE_URL = Zekora::Web::kProductionBaseUrl;
    WebService::baseUrlFixed = false;
    WebService::timeoutSeconds = 7.0;
    Zekora::Web::connectionStatus.value = "notStarted";
    Zekora::Web::connectionStatus.OnChanged.clear();
    DataManager::gameData.reset();
    proxy_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  static int proxy_port_of(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

  Outcome Run(const std::string& uri, const std::string& method = "GET") {
    Outcome out;
    WebServiceController<IQModel> ws;
    ws.Request(
        owner_, uri, method, true,
        [&out](long long code, IQModel) {
          ++out.successes;
          out.code = code;
        },
        [&out](long long code, std::string, std::optional<IQModel> data) {
          ++out.errors;
          out.code = code;
          out.data = std::move(data);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!out.done() && std::chrono::steady_clock::now() < deadline) {
      world_.Step(1.0f / 60.0f);
      http_.Wait(5);
    }
    EXPECT_TRUE(out.done()) << uri << " never reported";
    // A few more frames: nothing else may arrive.
    for (int i = 0; i < 10; ++i) {
      world_.Step(1.0f / 60.0f);
      http_.Wait(2);
    }
    EXPECT_EQ(out.successes + out.errors, 1) << uri;
    return out;
  }

  // The balance and the number of purchases the server has booked, asked past the proxy.
  std::int64_t Coins() {
    httplib::Client direct("127.0.0.1", proxy_port_of(server_->url()));
    auto r = direct.Get("/user_management/get_user_rank/",
                        {{"Authorization", "Token " + DataManager::gameData->user.token}});
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->body).value("coin", std::int64_t{-1}) : -1;
  }

  void ExpectStoreWhole() {
    Zekora::Models::GameData loaded;
    std::string error;
    ASSERT_TRUE(Zekora::Models::GameData::Load(loaded, error)) << error;
    EXPECT_EQ(loaded.ToXmlText(), saved_);
  }

  static play_test::ServerProcess* server_;
  std::unique_ptr<faults::FaultProxy> proxy_;
  std::filesystem::path folder_;
  std::string saved_;
  Zekora::Platform::HttpClient http_;
  engine::World world_;
  engine::Node* owner_ = nullptr;
};

play_test::ServerProcess* NetworkFaults::server_ = nullptr;

struct FaultCase {
  const char* name;
  ProxyMode mode;
  long long code;       // what the error callback receives
  int sends;            // requests the runner sent
  bool reaches_server;  // whether the purchase reached the server at all
};

class PurchaseUnderFault : public NetworkFaults, public ::testing::WithParamInterface<FaultCase> {};

// A coin purchase (150 coins) while the network misbehaves, then again once it is well.
TEST_P(PurchaseUnderFault, FailsCleanlyIsChargedAtMostOnceAndRecovers) {
  const FaultCase c = GetParam();
  const std::string buy = "/store/validate_purchase/?produce_id=1";
  const std::int64_t before = Coins();
  proxy_->set_mode(c.mode);
  // A short time-out while replies are held back 4 s: each send gives up long before its reply.
  if (c.mode == ProxyMode::Slow) WebService::timeoutSeconds = 1.0;
  const int connectionsBefore = proxy_->connections();
  const Outcome failed = Run(buy);
  EXPECT_EQ(failed.errors, 1);
  EXPECT_EQ(failed.code, c.code);
  if (c.mode == ProxyMode::Gone) {
    // Nothing reads the request: only the connections show the two sends.
    EXPECT_EQ(proxy_->connections() - connectionsBefore, c.sends);
  } else {
    EXPECT_EQ(proxy_->received("/store/validate_purchase/"), c.sends);
  }
  if (c.code == 500) {
    ASSERT_TRUE(failed.data.has_value());
    EXPECT_FALSE(failed.data->description.empty());  // the message the screen shows
  }
  EXPECT_EQ(proxy_->delivered("/store/validate_purchase/") > 0, c.reaches_server);
  // Delivered once or twice, the purchase is paid for at most once.
  const std::int64_t after = Coins();
  EXPECT_TRUE(after == before || after == before - 150) << before << " -> " << after;
  ExpectStoreWhole();

  // The network is well again: the next request goes through and the game is connected.
  proxy_->set_mode(ProxyMode::Pass);
  WebService::timeoutSeconds = 7.0;
  Zekora::Web::connectionStatus.value = "disconnected";
  const Outcome ok = Run(buy);
  EXPECT_EQ(ok.successes, 1);
  EXPECT_EQ(ok.code, 200);
  EXPECT_EQ(Zekora::Web::connectionStatus.value, "connected");
  EXPECT_EQ(Coins(), after - 150);
  ExpectStoreWhole();
}

INSTANTIATE_TEST_SUITE_P(
    Network, PurchaseUnderFault,
    ::testing::Values(FaultCase{"ServerGone", ProxyMode::Gone, 0, 2, false},
                      FaultCase{"DroppedBeforeDelivery", ProxyMode::DropBeforeDelivery, 0, 2, false},
                      FaultCase{"DroppedAfterDelivery", ProxyMode::DropAfterDelivery, 0, 2, true},
                      FaultCase{"Answer500", ProxyMode::Answer500, 500, 1, false},
                      FaultCase{"ReplyAfterTimeOut", ProxyMode::Slow, 0, 2, true}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
