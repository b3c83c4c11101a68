/*
 * Turns the raw numbers of a play into the texts, percentages and rows that are shown or sent. The
 * functions keep no state, so a result depends on the arguments alone. EncodeTime builds on
 * GeneralNumber and Sha256Hex, and RecordRows on RecordTimeText, so a changed number format there
 * also changes the token or the records list.
 */
#include "client/matches/PlayRules.h"

#include <openssl/sha.h>

#include <cmath>
#include <cstdio>

namespace Zekora::Controllers::PlayRules {

std::string GeneralNumber(float value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * SHA256_DIGEST_LENGTH);
  for (unsigned char c : digest) {
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

// The first digest and the hex tail come from the same text, so they agree on the rounded value.
// For 12.5 the tail is 31322e35, after 128 digest characters.
std::string EncodeTime(float value, const std::string& idText) {
  std::string v = GeneralNumber(value);
  std::string token = Sha256Hex(v) + Sha256Hex(idText);
  char buf[8];
  for (unsigned char c : v) {
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(c));
    token += buf;
  }
  return token;
}

std::string ClockText(float seconds) {
  if (!(seconds > 0)) seconds = 0;  // a count-down never shows below zero
  // The small addend saves hundredths that a float holds slightly low: 0.29f times 100 is about
  // 28.9999992 and would floor to 28 without it.
  long long centis = static_cast<long long>(std::floor(static_cast<double>(seconds) * 100.0 + 1e-6));
  long long whole = centis / 100;
  int hundredths = static_cast<int>(centis % 100);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld<size=40> .%02d</size>", whole, hundredths);
  return buf;
}

int Accuracy(int correct, int mistakes) {
  int n = correct + mistakes;
  if (n == 0) return 0;
  // The cast cuts the fraction: 2 right and 1 wrong give 66.
  return static_cast<int>(static_cast<double>(correct) * 100.0 / static_cast<double>(n));
}

std::string MeanTimeText(float totalTime, const std::string& category, int correct, int mistakes,
                         bool questionCountPlay) {
  bool multi = category == "multi_questions" || category == "multi_items";
  // 30 seconds with 6 right and 4 wrong give 3.00 for a multi category and 5.00 for another.
  int divisor = multi ? correct + mistakes : correct;
  if (divisor == 0) {
    if (questionCountPlay) return "بدون پاسخ";
    return "-";  // no right answer to share the time among
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(totalTime) / divisor);
  return std::string(buf) + " ثانیه";
}

std::string RecordTimeText(float time, int remoteScoringMethod) {
  char buf[48];
  if (remoteScoringMethod != 0) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(time));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(time));
  return std::string(buf) + " ث";
}

std::vector<RecordRow> RecordRows(const std::vector<Models::RecordModel>& records, int remoteScoringMethod) {
  std::vector<RecordRow> rows;
  if (records.empty()) return rows;
  const Models::RecordModel& own = records.back();
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    RecordRow r;
    r.medal = i == 0 ? RecordRow::Medal::First : i == 1 ? RecordRow::Medal::Second : RecordRow::Medal::Third;
    r.rank = static_cast<int>(i) + 1;
    r.time = RecordTimeText(records[i].time, remoteScoringMethod);
    // A place of 1 to 3 marks a row already in the list as new; from 4 on, the player's row is
    // appended below instead. With place 2 the second row is new, with place 7 an extra row of
    // rank 7 follows.
    r.isNew = own.place == r.rank;
    rows.push_back(r);
  }
  if (own.place >= 4)
    rows.push_back({RecordRow::Medal::Other, own.place, RecordTimeText(own.time, remoteScoringMethod), true});
  return rows;
}

}  // namespace Zekora::Controllers::PlayRules
