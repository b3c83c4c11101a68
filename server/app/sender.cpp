/*
 * Appends each code as one JSON line to the outbox file, under a mutex so lines from concurrent
 * calls do not mix.
 */
#include "server/app/sender.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace norvane::server {

void OutboxSender::send(const std::string& channel, const std::string& to, const std::string& code) {
  const std::string text = channel == "sms" ? "کد تایید نروین: " + code : "کد تایید ایمیل نروین: " + code;
  // Bad UTF-8 is replaced, as dump would otherwise throw.
  const auto line = nlohmann::json{{"channel", channel}, {"to", to}, {"code", code}, {"text", text}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(mu_);
  std::ofstream out(file_, std::ios::app);
  out << line << "\n";
  out.flush();
  if (!out) throw std::runtime_error("cannot write the code outbox");
}

}  // namespace norvane::server
