#pragma once
// The arithmetic of one play that the game screen shows and sends: the time token, the
// clock text, accuracy, mean time per answer and the practice records rows.
#include <string>
#include <vector>

#include "client/core/models/Matches.h"

namespace Zekora::Controllers::PlayRules {

// A number as the game writes it for the token: at most 7 significant digits, a full stop.
std::string GeneralNumber(float value);
// Lower-case hex SHA-256 of the UTF-8 bytes of `text`.
std::string Sha256Hex(const std::string& text);
// The token sent with a recorded value: digest of the value, digest of the id text, then the
// character codes of the value's text in hex.
std::string EncodeTime(float value, const std::string& idText);

// Whole seconds, then the hundredths in a smaller size: "12<size=40> .34</size>".
std::string ClockText(float seconds);

// Whole-number percentage of right answers; 0 when nothing was answered.
int Accuracy(int correct, int mistakes);
// Mean time per answer. The multi categories divide by every answer, the others by the right
// ones; a count-down play with nothing to divide by says so in words.
std::string MeanTimeText(float totalTime, const std::string& category, int correct, int mistakes,
                         bool questionCountPlay);

// Text of a recorded value in the records list: a count, or seconds with two decimals.
std::string RecordTimeText(float time, int remoteScoringMethod);

struct RecordRow {
  enum class Medal { First, Second, Third, Other } medal = Medal::Other;
  int rank = 0;
  std::string time;
  bool isNew = false;  // the player's own record: played with its "new" animation
};
// The best records followed by the player's own (last entry, whose place is the rank).
std::vector<RecordRow> RecordRows(const std::vector<Models::RecordModel>& records, int remoteScoringMethod);

}  // namespace Zekora::Controllers::PlayRules
