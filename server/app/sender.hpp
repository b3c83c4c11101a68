// Where verification codes go. No SMS or e-mail provider is reachable from
// here, so the default appends each message to an outbox file in the data
// directory, where a person running the server can read it. Codes are never logged.
#pragma once

#include <mutex>
#include <string>

namespace norvane::server {

class CodeSender {
 public:
  virtual ~CodeSender() = default;
  // channel is "sms" or "email"; to is the number or address.
  virtual void send(const std::string& channel, const std::string& to, const std::string& code) = 0;
};

class OutboxSender final : public CodeSender {
 public:
  explicit OutboxSender(std::string file) : file_(std::move(file)) {}
  void send(const std::string& channel, const std::string& to, const std::string& code) override;
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::mutex mu_;
};

}  // namespace norvane::server
