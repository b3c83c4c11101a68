/*
 * Runs a question reply through the client's own JSON decoder and reports the first failure as
 * text. The outer QuestionModel is decoded first, then its data text goes to the decoder
 * registered under the mini-game's name. The decoded records are thrown away, since only success
 * or the error text matters here.
 */
#include "client_decode.h"

#include <functional>
#include <map>

#include "client/core/models/MiniGames.h"
#include "client/core/serial/Json.h"

namespace qtest {

namespace {

namespace M = Zekora::Models;

// An empty result means success, so a failure that leaves no message gets a fixed text; passed on
// as it is, it would read as success.
template <class T>
std::string decode_as(const std::string& text) {
  T out;
  std::string error;
  if (!Zekora::Serial::Decode(text, out, error)) return error.empty() ? "decode failed" : error;
  return "";
}

using Decoder = std::string (*)(const std::string&);
// std::less<> lets find take a string_view key without building a std::string.
const std::map<std::string, Decoder, std::less<>> kDecoders = {
    {"Spider", decode_as<M::SpiderModel>},
    {"Trash", decode_as<M::TrashModel>},
    {"Hamburger", decode_as<M::HamburgerModel>},
    {"FindWinner", decode_as<M::FindWinnerModel>},
    {"Pairs", decode_as<M::PairsDetails>},
    {"SortNumbers", decode_as<M::SortNumberModel>},
    {"DropsAndBuckets", decode_as<M::DropsAndBucketsModel>},
    {"Switch", decode_as<M::SwitchModel>},
    {"SequentialCalculations", decode_as<M::SequentialCalculationsDetails>},
    {"Comparison", decode_as<M::ComparisonModel>},
    {"ChangeMoney", decode_as<M::ChangeMoneyModel>},
    {"Colors", decode_as<M::ColorsModel>},
    {"ChooseMore", decode_as<M::ChooseMoreModel>},
    {"SingleCard", decode_as<M::SingleCardDetails>},
    {"Merge", decode_as<M::MergeModel>},
    {"Arrow", decode_as<M::ArrowModel>},
};

}  // namespace

std::string client_decode_error(std::string_view game, const nlohmann::json& question_model) {
  const auto found = kDecoders.find(game);
  if (found == kDecoders.end()) return "the client has no record for " + std::string(game);
  M::QuestionModel model;
  std::string error;
  if (!Zekora::Serial::Decode(question_model.dump(), model, error)) return "QuestionModel: " + error;
  // Uses the text as the client decoded it, so escaping errors in the outer model show up here.
  const auto inner = found->second(model.data);
  return inner.empty() ? "" : std::string(game) + " record: " + inner;
}

std::string client_decode_rps_error(const nlohmann::json& record) {
  return decode_as<M::RPSDetails>(record.dump());
}

}  // namespace qtest
