/*
 * Proves that a player holds a mobile number or e-mail address by sending a code there and
 * checking it when it comes back. Callers pass the destination in the form code_destination gives,
 * because both steps compare it exactly. send_code stores only a hash and sends the code after its
 * transaction has committed; confirm_code looks up the unused row, counts the try, spends the
 * code, writes the destination to the user and pays the prize. The CodeChannel constants choose
 * the column, prize and texts for both.
 */
#include "server/game/verification.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/app/crypto.hpp"
#include "server/game/accounts.hpp"
#include "server/game/limits.hpp"
#include "server/game/wallet.hpp"

namespace norvane::server::game {

// The column name is joined into the SQL text, since a placeholder cannot stand for a column, so
// it must stay a constant and never come from a request.
const CodeChannel sms_channel{"sms", "mobile", "prize_mobile", "earned_mobile_prize",
                              "این شماره موبایل برای حساب دیگری ثبت شده است."};
const CodeChannel email_channel{"email", "email", "prize_email", "earned_email_prize",
                                "این ایمیل برای حساب دیگری ثبت شده است."};

namespace {

constexpr const char* wrong_code = "کد اشتباه است";
constexpr const char* expired_code = "کد تایید منقضی شده است. لطفا دوباره کد بگیرید.";
constexpr const char* too_many_attempts =
    "تعداد تلاش‌ها بیش از حد مجاز بود. لطفا دوباره کد بگیرید.";
constexpr const char* too_many_codes = "کدهای زیادی درخواست شده است. لطفا بعدا دوباره امتحان کنید.";

// Binds the code to one player and one destination, so the same digits give another hash
// elsewhere. Both steps must build it alike, or codes already sent stop matching.
std::string code_hash(std::int64_t user, const std::string& destination, const std::string& code) {
  return sha256_hex(std::to_string(user) + "\n" + destination + "\n" + code);
}

DomainError refusal(const char* text, const char* word) {
  return DomainError(ErrorKind::invalid, text, std::nullopt, word);
}

}  // namespace

std::string code_destination(const CodeChannel& ch, const std::string& text) {
  if (std::string_view(ch.name) == "sms") {
    auto mobile = normal_mobile(text);
    if (!mobile || text.size() > 40) throw DomainError(ErrorKind::invalid, "شماره اشتباه است .");
    return *mobile;
  }
  std::string address = text;
  std::transform(address.begin(), address.end(), address.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (!valid_email(address)) throw DomainError(ErrorKind::invalid, "ایمیل اشتباه است .");
  return address;
}

void send_code(App& app, std::int64_t user, const CodeChannel& ch, const std::string& to,
               const std::string& requester_address) {
  const auto& rules = app.opts.rules;
  const auto now = app.now();
  std::string code;
  app.store.write([&](Tx& tx) {
    auto other =
        tx.one(std::string("SELECT id FROM users WHERE ") + ch.column + " = ? AND id <> ?", {to, user});
    if (other) throw refusal(ch.taken, "taken");
    const std::string by_user = std::string("code:user:") + ch.name + ":" + std::to_string(user);
    const std::string by_destination = std::string("code:to:") + to;
    const std::string by_address = "code:ip:" + requester_address;
    // Locked before the last code and the counts are read, so that parallel requests for one
    // subject cannot all pass on the same old numbers. The player's subject is only locked, never
    // counted; the wait below covers the player.
    lock_subjects(tx, {by_user, by_destination, by_address});
    auto last = tx.one("SELECT MAX(sent_at) FROM verification_codes WHERE user_id = ? AND channel = ?",
                       {user, std::string(ch.name)});
    // MAX gives a row holding null when no code was ever sent, hence the null check. With a wait
    // of 120 seconds and a code sent 50 seconds ago, the player is told 70; at exactly 120 a new
    // one may go out.
    if (last && !last->is_null(0) && now - last->i64(0) < rules.code_resend_seconds) {
      const auto wait = rules.code_resend_seconds - (now - last->i64(0));
      throw DomainError(ErrorKind::invalid, "برای ارسال مجدد کد " + std::to_string(wait) + " ثانیه صبر کنید.",
                        std::nullopt, "wait");
    }
    // One number or address, or one requester, cannot be sent codes without end by
    // changing accounts.
    constexpr std::int64_t hour = 3600;
    const auto over = [&](const std::string& subject, int limit) {
      // A limit of zero or less switches that check off. With a limit of 5, the sixth request
      // within the hour is refused.
      return limit > 0 && count_events(tx, subject, hour, now) >= limit;
    };
    if (over(by_destination, rules.codes_per_destination_per_hour) ||
        over(by_address, rules.codes_per_address_per_hour)) {
      throw DomainError(ErrorKind::invalid, too_many_codes, std::nullopt, "too_many_codes");
    }
    // Both events are added only after both checks have passed, so a refused request does not use
    // up the allowance.
    add_event(tx, by_destination, hour, now);
    add_event(tx, by_address, hour, now);
    // A new code replaces every older one.
    tx.exec("UPDATE verification_codes SET used = 1 WHERE user_id = ? AND channel = ? AND used = 0",
            {user, std::string(ch.name)});
    code = random_digits(6);
    tx.exec(
        "INSERT INTO verification_codes (user_id, channel, destination, code_hash, sent_at, expires_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {user, std::string(ch.name), to, code_hash(user, to, code), now, now + rules.code_ttl_seconds});
  });
  // Sent after the commit, so no code goes out that the database does not know. If sending fails,
  // the stored code and the counted events remain, and the wait before the next request still
  // applies.
  app.sender.send(ch.name, to, code);
  spdlog::info("player {} was sent a {} code", user, ch.name);
}

void confirm_code(App& app, std::int64_t user, const CodeChannel& ch, const std::string& to,
                  const std::string& code) {
  // Input that cannot be a code is refused before the database is touched and costs no attempt.
  if (code.size() != 6 ||
      !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw refusal(wrong_code, "wrong_code");
  }
  const auto& rules = app.opts.rules;
  // A wrong attempt must be counted even though the request is refused, so the
  // outcome is decided inside the transaction and raised after it commits.
  std::optional<DomainError> refused;
  app.store.write([&](Tx& tx) {
    // Cleared at the start so that a repeated run of this body does not keep an earlier run's
    // refusal.
    refused.reset();
    auto row = tx.one(
        "SELECT id, destination, code_hash, expires_at FROM verification_codes WHERE user_id = ? AND "
        "channel = ? AND used = 0 ORDER BY sent_at DESC, id DESC LIMIT 1",
        {user, std::string(ch.name)});
    // A destination other than the one the code went to is answered like a wrong code and costs no
    // attempt.
    if (!row || row->text(1) != to) {
      refused = refusal(wrong_code, "wrong_code");
      return;
    }
    const auto id = row->i64(0);
    // A code is already expired in the second its expires_at names.
    if (row->i64(3) <= app.now()) {
      refused = refusal(expired_code, "expired");
      return;
    }
    // The attempt is taken before the code is compared, in one guarded update, so
    // parallel guesses cannot pass the limit.
    if (tx.exec("UPDATE verification_codes SET attempts = attempts + 1 WHERE id = ? AND attempts < ?",
                {id, std::int64_t{rules.code_max_attempts}}) == 0) {
      refused = refusal(too_many_attempts, "too_many_attempts");
      return;
    }
    // The attempts are read back after the increment. With a limit of 5, the fifth wrong try
    // already gets the too-many text, while the word stays "wrong_code".
    if (!equal_secret(row->text(2), code_hash(user, to, code))) {
      const auto used = tx.one("SELECT attempts FROM verification_codes WHERE id = ?", {id})->i64(0);
      refused = refusal(used >= rules.code_max_attempts ? too_many_attempts : wrong_code, "wrong_code");
      return;
    }
    // Spent once, also when the right code arrives twice at once.
    if (tx.exec("UPDATE verification_codes SET used = 1 WHERE id = ? AND used = 0", {id}) == 0) {
      refused = refusal(wrong_code, "wrong_code");
      return;
    }
    // This refusal is thrown at once instead of being kept in refused, so the transaction rolls
    // back and the code is not left spent.
    try {
      tx.exec(std::string("UPDATE users SET ") + ch.column + " = ? WHERE id = ?", {to, user});
    } catch (const UniqueViolation&) {
      // Another player confirmed the same destination since the code was sent.
      throw refusal(ch.taken, "taken");
    }
    // The flag is claimed in the same transaction as the payment, so confirming again, even with
    // another number, pays nothing more.
    if (claim_flag(tx, user, ch.prize_flag)) {
      move_coins(tx, user, app.opts.economy.integer(ch.prize_key), ch.prize_key, "", app.now());
    }
  });
  if (refused) throw *refused;
}

}  // namespace norvane::server::game
