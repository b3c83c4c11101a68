// What a handler sees of one request, and how it answers.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/errors.hpp"
#include "server/http/fields.hpp"

namespace norvane::server {

struct App;

struct Request {
  std::string method;
  std::string path;  // without the query
  Fields query;      // from the address
  Fields form;       // from a form-encoded body
  std::string remote_addr;
  std::string authorization;    // the raw header
  std::string idempotency_key;  // the Idempotency-Key header: the same on a resend
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
};

class Ctx {
 public:
  Ctx(App& app, const Request& req) : app(app), req(req) {}

  App& app;
  const Request& req;
  // The signed-in player; set for routes that require a token.
  std::int64_t user_id = 0;
  // The token that signed this request in (never logged; only its hash is stored).
  std::string token;
  Reply reply;

  // A field from the form body, else from the query.
  std::optional<std::string> field(std::string_view name) const;
  // A field that must be there and non-empty; 400 otherwise.
  std::string need(std::string_view name) const;
  // A whole number; 400 when missing or not a number within [lo, hi].
  std::int64_t need_int(std::string_view name, std::int64_t lo, std::int64_t hi) const;
  std::optional<std::int64_t> opt_int(std::string_view name, std::int64_t lo, std::int64_t hi) const;

  void json(const nlohmann::json& body, int status = 200);
  void iq(const std::string& word, const std::string& description, std::int64_t coin = 0, int status = 200);
};

// A 400 naming the field.
ApiError missing_field(std::string_view name);
ApiError bad_field(std::string_view name);

}  // namespace norvane::server
