// Failures a handler raises; the router turns each into an IQModel reply
// ({"status", "description", "coin"}) with the status code given here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace norvane::server {

struct ApiError : std::runtime_error {
  ApiError(int status, std::string description, std::optional<std::int64_t> coin = std::nullopt,
           std::string word = "error")
      : std::runtime_error(description),
        status(status),
        description(std::move(description)),
        coin(coin),
        word(std::move(word)) {}
  int status;
  std::string description;
  std::optional<std::int64_t> coin;
  std::string word;  // the IQModel's status word
};

// Persian texts of the generic failures.
namespace texts {
inline constexpr const char* not_found = "صفحه مورد نظر پیدا نشد.";
inline constexpr const char* bad_method =
    "این نوع درخواست برای این آدرس پشتیبانی نمی‌شود.";
inline constexpr const char* unauthorized = "نشست شما معتبر نیست. لطفا دوباره وارد شوید.";
inline constexpr const char* too_large = "حجم درخواست بیش از حد مجاز است.";
inline constexpr const char* server_fault = "مشکلی در سرور پیش آمده است. لطفا کمی بعد دوباره امتحان کنید.";
inline constexpr const char* not_enough_coin = "سکه کافی نداری.";
}  // namespace texts

// A paid request that found too few coins: 202 with the balance, nothing bought.
inline ApiError not_enough_coins(std::int64_t balance) {
  return ApiError(202, texts::not_enough_coin, balance, "not_enough_coin");
}

inline nlohmann::json iq_model(const std::string& word, const std::string& description,
                               std::int64_t coin = 0) {
  return nlohmann::json{{"status", word}, {"description", description}, {"coin", coin}};
}

}  // namespace norvane::server
