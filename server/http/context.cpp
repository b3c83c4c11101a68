/*
 * Reads request fields and writes JSON replies for the handlers. The need functions build on the
 * optional ones and throw a 400 error that names the field.
 */
#include "server/http/context.hpp"

#include <charconv>

namespace norvane::server {

ApiError missing_field(std::string_view name) {
  return ApiError(400, "اطلاعات ارسال شده کامل نیست (" + std::string(name) + ").");
}

ApiError bad_field(std::string_view name) {
  return ApiError(400, "مقدار ارسال شده معتبر نیست (" + std::string(name) + ").");
}

std::optional<std::string> Ctx::field(std::string_view name) const {
  // The form wins over the query, even when its value is empty.
  if (auto v = req.form.get(name)) return v;
  return req.query.get(name);
}

std::string Ctx::need(std::string_view name) const {
  auto v = field(name);
  if (!v || v->empty()) throw missing_field(name);
  return *v;
}

std::optional<std::int64_t> Ctx::opt_int(std::string_view name, std::int64_t lo, std::int64_t hi) const {
  auto v = field(name);
  if (!v || v->empty()) return std::nullopt;
  std::int64_t n = 0;
  const char* b = v->data();
  const char* e = b + v->size();
  auto [p, ec] = std::from_chars(b, e, n);
  // Both bounds are inclusive. Absent or empty gives nullopt above, but "12x", "+5", " 5" or a
  // number too large for int64 is an error.
  if (ec != std::errc{} || p != e || n < lo || n > hi) throw bad_field(name);
  return n;
}

std::int64_t Ctx::need_int(std::string_view name, std::int64_t lo, std::int64_t hi) const {
  auto v = opt_int(name, lo, hi);
  if (!v) throw missing_field(name);
  return *v;
}

void Ctx::json(const nlohmann::json& body, int status) {
  reply.status = status;
  // Invalid UTF-8 is replaced in the output; by default dump would throw on it and the reply would
  // be lost.
  reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Ctx::iq(const std::string& word, const std::string& description, std::int64_t coin, int status) {
  json(iq_model(word, description, coin), status);
}

}  // namespace norvane::server
