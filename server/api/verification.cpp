// Mobile number and e-mail confirmation with six-digit codes. Codes are kept
// only as hashes, expire, allow a few attempts, and go out through the code
// sender (never the log).
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "server/app/crypto.hpp"
#include "server/game/accounts.hpp"
#include "server/game/wallet.hpp"
#include "server/http/router.hpp"

namespace norvane::server {
namespace {

using nlohmann::json;

struct Channel {
  const char* name;        // "sms" or "email"
  const char* column;      // users column it confirms
  const char* prize_key;   // economy value paid on the first confirmation
  const char* prize_flag;  // InfoModel flag that records the prize was paid
  const char* taken;       // the destination belongs to another player
};

constexpr Channel sms{"sms", "mobile", "prize_mobile", "earned_mobile_prize",
                      "این شماره موبایل برای حساب دیگری ثبت شده است."};
constexpr Channel email{"email", "email", "prize_email", "earned_email_prize",
                        "این ایمیل برای حساب دیگری ثبت شده است."};

constexpr const char* wrong_code = "کد اشتباه است";
constexpr const char* expired_code = "کد تایید منقضی شده است. لطفا دوباره کد بگیرید.";
constexpr const char* too_many_attempts =
    "تعداد تلاش‌ها بیش از حد مجاز بود. لطفا دوباره کد بگیرید.";

std::string code_hash(std::int64_t user, const std::string& destination, const std::string& code) {
  return sha256_hex(std::to_string(user) + "\n" + destination + "\n" + code);
}

std::string destination_of(const Channel& ch, Ctx& ctx) {
  if (std::string_view(ch.name) == "sms") {
    auto mobile = normal_mobile(ctx.need("mobile"));
    if (!mobile || ctx.need("mobile").size() > 20) throw ApiError(400, "شماره اشتباه است .");
    return *mobile;
  }
  auto address = ctx.need("email");
  std::transform(address.begin(), address.end(), address.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (!valid_email(address)) throw ApiError(400, "ایمیل اشتباه است .");
  return address;
}

void send_code(const Channel& ch, Ctx& ctx) {
  App& app = ctx.app;
  const auto to = destination_of(ch, ctx);
  const auto& rules = app.opts.rules;
  std::string code;
  auto out = app.store.write([&](Tx& tx) {
    auto other = tx.one(std::string("SELECT id FROM users WHERE ") + ch.column + " = ? AND id <> ?",
                        {to, ctx.user_id});
    if (other) throw ApiError(400, ch.taken, std::nullopt, "taken");
    auto last = tx.one("SELECT MAX(sent_at) FROM verification_codes WHERE user_id = ? AND channel = ?",
                       {ctx.user_id, std::string(ch.name)});
    if (last && !last->is_null(0) && app.now() - last->i64(0) < rules.code_resend_seconds) {
      const auto wait = rules.code_resend_seconds - (app.now() - last->i64(0));
      throw ApiError(400, "برای ارسال مجدد کد " + std::to_string(wait) + " ثانیه صبر کنید.", std::nullopt,
                     "wait");
    }
    // A new code replaces every older one.
    tx.exec("UPDATE verification_codes SET used = 1 WHERE user_id = ? AND channel = ? AND used = 0",
            {ctx.user_id, std::string(ch.name)});
    code = random_digits(6);
    tx.exec(
        "INSERT INTO verification_codes (user_id, channel, destination, code_hash, sent_at, expires_at) "
        "VALUES "
        "(?, ?, ?, ?, ?, ?)",
        {ctx.user_id, std::string(ch.name), to, code_hash(ctx.user_id, to, code), app.now(),
         app.now() + rules.code_ttl_seconds});
    return user_json(tx, app, ctx.user_id, View::Own);
  });
  app.sender.send(ch.name, to, code);
  spdlog::info("player {} was sent a {} code", ctx.user_id, ch.name);
  ctx.json(out);
}

void verify_code(const Channel& ch, Ctx& ctx) {
  App& app = ctx.app;
  const auto to = destination_of(ch, ctx);
  const auto code = ctx.need("code");
  if (code.size() != 6 ||
      !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw ApiError(400, wrong_code, std::nullopt, "wrong_code");
  }
  // A wrong attempt must be counted even though the request is refused, so the
  // outcome is decided inside the transaction and raised after it commits.
  std::optional<ApiError> refusal;
  auto out = app.store.write([&](Tx& tx) -> json {
    auto row = tx.one(
        "SELECT id, destination, code_hash, expires_at, attempts FROM verification_codes WHERE user_id = ? "
        "AND "
        "channel = ? AND used = 0 ORDER BY sent_at DESC, id DESC LIMIT 1",
        {ctx.user_id, std::string(ch.name)});
    if (!row || row->text(1) != to) {
      refusal = ApiError(400, wrong_code, std::nullopt, "wrong_code");
      return nullptr;
    }
    const auto id = row->i64(0);
    if (row->i64(3) <= app.now()) {
      refusal = ApiError(400, expired_code, std::nullopt, "expired");
      return nullptr;
    }
    if (row->i64(4) >= app.opts.rules.code_max_attempts) {
      refusal = ApiError(400, too_many_attempts, std::nullopt, "too_many_attempts");
      return nullptr;
    }
    if (!equal_secret(row->text(2), code_hash(ctx.user_id, to, code))) {
      tx.exec("UPDATE verification_codes SET attempts = attempts + 1 WHERE id = ?", {id});
      const bool last_try = row->i64(4) + 1 >= app.opts.rules.code_max_attempts;
      refusal = ApiError(400, last_try ? too_many_attempts : wrong_code, std::nullopt, "wrong_code");
      return nullptr;
    }
    tx.exec("UPDATE verification_codes SET used = 1 WHERE id = ?", {id});
    try {
      tx.exec(std::string("UPDATE users SET ") + ch.column + " = ? WHERE id = ?", {to, ctx.user_id});
    } catch (const UniqueViolation&) {
      // Another player confirmed the same destination since the code was sent.
      throw ApiError(400, ch.taken, std::nullopt, "taken");
    }
    if (!get_flag(tx, ctx.user_id, ch.prize_flag)) {
      set_flag(tx, ctx.user_id, ch.prize_flag, true);
      move_coins(tx, ctx.user_id, app.opts.economy.integer(ch.prize_key), ch.prize_key, "", app.now());
    }
    return user_json(tx, app, ctx.user_id, View::Own);
  });
  if (refusal) throw *refusal;
  ctx.json(out);
}

void setup(Router& r, App&) {
  r.add("POST", "/user_management/sms/send/", Auth::Token, [](Ctx& ctx) { send_code(sms, ctx); });
  r.add("POST", "/user_management/sms/verify/", Auth::Token, [](Ctx& ctx) { verify_code(sms, ctx); });
  r.add("POST", "/user_management/email/send/", Auth::Token, [](Ctx& ctx) { send_code(email, ctx); });
  r.add("POST", "/user_management/email/verify/", Auth::Token, [](Ctx& ctx) { verify_code(email, ctx); });
}

[[maybe_unused]] const bool registered = register_area("verification", &setup);

}  // namespace
}  // namespace norvane::server
