/*
 * Maps a request's exact path, then its method, to a handler, and turns the exceptions it catches
 * into replies. dispatch checks the token before a protected handler runs, so that handler can
 * rely on ctx.user_id and ctx.token. Until a token check is set, every token route answers 401.
 */
#include "server/http/router.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "server/api/domain_reply.hpp"
#include "server/store/store.hpp"

namespace norvane::server {

void Router::add(const std::string& method, const std::string& path, Auth auth, Handler handler) {
  auto& methods = routes_[path];
  // A path may take several methods, but the same pair twice throws rather than silently keeping
  // one handler.
  if (methods.count(method)) throw std::logic_error("route registered twice: " + method + " " + path);
  methods.emplace(method, Route{auth, std::move(handler)});
}

bool Router::has(const std::string& method, const std::string& path) const {
  auto it = routes_.find(path);
  return it != routes_.end() && it->second.count(method);
}

std::optional<std::string_view> Router::token_of(std::string_view header) {
  constexpr std::string_view prefix = "Token ";
  if (header.substr(0, prefix.size()) != prefix) return std::nullopt;
  auto token = header.substr(prefix.size());
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  // Tested after the trailing blanks are gone, so "Token " followed by blanks alone counts as no
  // token.
  if (token.empty() || token.size() > 128) return std::nullopt;
  return token;
}

Reply Router::dispatch(App& app, const Request& req) const {
  Ctx ctx(app, req);
  // ApiError is itself a std::exception, so its catch must come first; below the general one, a
  // 404 or 401 would go out as a 500.
  try {
    auto it = routes_.find(req.path);
    if (it == routes_.end()) throw ApiError(404, texts::not_found, std::nullopt, "not_found");
    auto mit = it->second.find(req.method);
    if (mit == it->second.end()) throw ApiError(405, texts::bad_method);
    const Route& route = mit->second;
    if (route.auth == Auth::Token) {
      auto token = token_of(req.authorization);
      std::optional<std::int64_t> user;
      if (token && check_) user = check_(*token);
      if (!user) throw ApiError(401, texts::unauthorized, std::nullopt, "unauthorized");
      ctx.user_id = *user;
      ctx.token = std::string(*token);
    }
    route.handler(ctx);
  } catch (const ApiError& e) {
    ctx.iq(e.word, e.description, e.coin.value_or(0), e.status);
  } catch (const game::DomainError& e) {
    // A refusal of the rules that no area mapped itself.
    const auto a = api::to_api_error(e);
    ctx.iq(a.word, a.description, a.coin.value_or(0), a.status);
  } catch (const std::exception& e) {
    // The message may hold SQL but never request values: those are bound parameters.
    spdlog::error("{} {} failed: {}", req.method, req.path, e.what());
    ctx.iq("error", texts::server_fault, 0, 500);
  }
  // reply is a member of ctx, not a local of its own, so without std::move it would be copied.
  return std::move(ctx.reply);
}

}  // namespace norvane::server
