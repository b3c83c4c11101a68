// The game server: an HTTP(S) listener, the router with every area's routes,
// and the database, migrated at start-up.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "server/app/app.hpp"
#include "server/app/token_cache.hpp"
#include "server/http/router.hpp"

namespace httplib {
class Server;
}

namespace norvane::server {

class GameServer {
 public:
  // store: null opens the one the options name. clock and sender: null use the real ones.
  explicit GameServer(ServerOptions opts, std::unique_ptr<Store> store = nullptr,
                      std::shared_ptr<const Clock> clock = nullptr,
                      std::shared_ptr<CodeSender> sender = nullptr);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds and serves on a background thread; gives the port (useful with port 0).
  int start();
  // Binds and serves on this thread until stop().
  int run();
  void stop();

  App& app() { return *app_; }
  Router& router() { return router_; }
  int port() const { return port_; }

  // Handles one request without the network (the listener calls this too).
  Reply handle(const Request& req);

 private:
  int bind();
  Reply serve_media(const std::string& path) const;
  void start_ticker();
  void stop_ticker();

  std::unique_ptr<Store> store_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<CodeSender> sender_;
  std::unique_ptr<App> app_;
  std::unique_ptr<TokenCache> tokens_;
  Router router_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  std::thread ticker_;
  std::mutex ticker_mu_;
  std::condition_variable ticker_cv_;
  bool ticker_stop_ = false;
  int port_ = 0;
};

}  // namespace norvane::server
