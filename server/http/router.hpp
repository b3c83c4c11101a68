// Routes on the exact path (the query is never part of the match), so the
// client's concatenated queries ("/api/initial/?&pushe_id=...",
// "/user_management/ranking_list/?weekly") reach their handler unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/http/context.hpp"

namespace norvane::server {

enum class Auth { None, Token };

using Handler = std::function<void(Ctx&)>;

class Router {
 public:
  // Finds the player of a token ("Authorization: Token <token>"); nullopt when unknown.
  using TokenCheck = std::function<std::optional<std::int64_t>(std::string_view token)>;

  void add(const std::string& method, const std::string& path, Auth auth, Handler handler);
  void set_token_check(TokenCheck check) { check_ = std::move(check); }
  bool has(const std::string& method, const std::string& path) const;

  // Runs the handler of the request; every failure becomes an IQModel reply.
  Reply dispatch(App& app, const Request& req) const;

  // The token of an "Authorization: Token <token>" header, if well formed.
  static std::optional<std::string_view> token_of(std::string_view header);

 private:
  struct Route {
    Auth auth;
    Handler handler;
  };
  std::unordered_map<std::string, std::unordered_map<std::string, Route>> routes_;  // path -> method -> route
  TokenCheck check_;
};

}  // namespace norvane::server
