#pragma once
// The client's own decoding of question replies: its QuestionModel, then the
// mini-game's record from the `data` text, with the client's wire structs.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qtest {

// Empty when the client decodes the QuestionModel and its record; else what went wrong.
std::string client_decode_error(std::string_view game, const nlohmann::json& question_model);

// The same for one rock-paper-scissors record.
std::string client_decode_rps_error(const nlohmann::json& record);

}  // namespace qtest
