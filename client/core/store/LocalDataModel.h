#pragma once
// Counters and settings kept only on this device.
#include <chrono>
#include <string>
#include <vector>

#include "client/core/serial/DateTime.h"
#include "client/core/serial/Fields.h"

namespace Zekora::Models {

struct LocalDataModel {
  static constexpr const char* kXmlName = "LocalDataModel";
  std::string lastDateOfShowingUpdateDialog;  // date text of the day the update dialog was last shown
  std::string lastLoginDate;                  // date text of the last day the initial data loaded
  int numberOfDaysLoggedIn = 0;
  int numberOfPlayedGames = 0;
  bool pushServiceDisabled = false;
  bool isMusicOn = true;
  int numberOfDailyRewards = 0;
  int numberOfADRewards = 0;
  Serial::DateTime nextTimeToSeeVideoAd = Serial::DateTime::UtcNow();
  std::string SvAddress;  // developer override of the server address
  bool readFromAnalytics = true;
  int lastChallengeSeen = 0;
  std::vector<std::string> playedMiniGames;
  std::vector<int> notStartedSets;
  std::vector<int> notFinishedSets;
  std::vector<int> withoutRivalGames;
  std::string customId;
  int previousRank = 0;
  int previousWeeklyRank = 0;
  int numberOfFinishedSet = 0;

  // The day marks of `lastLoginDate` and `lastDateOfShowingUpdateDialog`: the local date and
  // time in the short form "MM/dd/yyyy HH:mm", cut at the first blank, so one day always gives
  // one text on this device ("03/05/2024"). Two marks are compared as plain text.
  static std::string DateText(std::chrono::system_clock::time_point when);
  static std::string TodayText() { return DateText(std::chrono::system_clock::now()); }

  template <class S, class V>
  static void Visit(S& s, V& v) {
    using Serial::Field;
    using Serial::kKeepEmpty;
    using Serial::kNoJson;
    NV_FIELD_F(lastDateOfShowingUpdateDialog, nullptr, kNoJson);
    NV_FIELD_F(lastLoginDate, nullptr, kNoJson);
    NV_FIELD_F(numberOfDaysLoggedIn, nullptr, kNoJson);
    NV_FIELD_F(numberOfPlayedGames, nullptr, kNoJson);
    NV_FIELD_F(pushServiceDisabled, nullptr, kNoJson);
    NV_FIELD_F(isMusicOn, nullptr, kNoJson);
    NV_FIELD_F(numberOfDailyRewards, nullptr, kNoJson);
    NV_FIELD_F(numberOfADRewards, nullptr, kNoJson);
    NV_FIELD_F(nextTimeToSeeVideoAd, nullptr, kNoJson);
    NV_FIELD_F(SvAddress, nullptr, kNoJson);
    NV_FIELD_F(readFromAnalytics, nullptr, kNoJson);
    NV_FIELD_F(lastChallengeSeen, nullptr, kNoJson);
    v(Field{"PlayedMiniGames", nullptr, kKeepEmpty}, s.playedMiniGames);
    v(Field{"NotStartedSets", nullptr, kKeepEmpty}, s.notStartedSets);
    v(Field{"NotFinishedSets", nullptr, kKeepEmpty}, s.notFinishedSets);
    v(Field{"WithoutRivalGames", nullptr, kKeepEmpty}, s.withoutRivalGames);
    NV_FIELD_F(customId, nullptr, kNoJson);
    NV_FIELD_F(previousRank, nullptr, kNoJson);
    NV_FIELD_F(previousWeeklyRank, nullptr, kNoJson);
    NV_FIELD_F(numberOfFinishedSet, nullptr, kNoJson);
  }
};

}  // namespace Zekora::Models
