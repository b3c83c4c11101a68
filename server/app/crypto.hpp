// Passwords, tokens and codes.
#pragma once

#include <string>
#include <string_view>

namespace norvane::server {

// Password hashing strength. Tests choose Fast to stay quick; the server always runs Interactive.
enum class HashStrength { Interactive, Fast };

std::string hash_password(std::string_view password, HashStrength strength);
bool verify_password(std::string_view password, const std::string& stored_hash);

// 256 random bits as 64 hex digits: handed to the player once, never stored.
std::string new_token();
// SHA-256 of a text as 64 hex digits: what the database keeps of a token.
std::string sha256_hex(std::string_view text);
// n random decimal digits (verification codes).
std::string random_digits(int n);
// n random characters from an alphabet without look-alikes (invitation codes, guest names).
std::string random_code(int n);
// Compares two texts in time independent of where they differ.
bool equal_secret(std::string_view a, std::string_view b);

}  // namespace norvane::server
