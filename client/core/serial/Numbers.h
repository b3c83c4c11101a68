#pragma once
// Number and boolean texts of the local store and of the server's form fields.
#include <cstdint>
#include <string>
#include <string_view>

namespace Zekora::Serial {

// Shortest text that reads back to the same float, with a full stop, laid out as the game has
// always written its numbers: 1, -20, 0.1, 0.0001, 123456790, 1E+09, 1.5E+20, 1E-05; "INF",
// "-INF" and "NaN" for the special values.
std::string FormatFloat(float value);
void AppendFloat(std::string& out, float value);
void AppendInt(std::string& out, std::int64_t value);

// Lenient readers of the store's texts: surrounding blanks are allowed, nothing else.
bool ParseInt(std::string_view text, std::int64_t& out);
bool ParseFloat(std::string_view text, float& out);
// "true"/"false", also "1"/"0".
bool ParseBool(std::string_view text, bool& out);

std::string_view TrimBlanks(std::string_view text);

}  // namespace Zekora::Serial
