// The time token a play result travels under: SHA-256 of the value text, then
// SHA-256 of the id text (a set id, a user id or a mini-game id), then the
// value text's character codes in hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane::server::game {

std::string sha256_hex(std::string_view text);

// The value text as the client writes it: at most seven significant digits,
// a full stop as decimal point, no trailing zeros (12.5 -> "12.5").
std::string general_number_text(double value);

std::string encode_time_token(std::string_view value_text, std::string_view id_text);

// The value carried by a token made for `id_text`, or nothing when the token
// is malformed, does not match itself or was made for another id. Negative,
// non-finite and absurdly long values are refused.
std::optional<double> verify_time_token(std::string_view token, std::string_view id_text);

}  // namespace norvane::server::game
