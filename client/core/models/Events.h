#pragma once
// Challenges, league events and rankings.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Users.h"
#include "client/core/serial/DateTime.h"
#include "client/core/serial/Fields.h"

namespace Models {

// A weekly challenge; also the JSON text held in an event reward's extra data.
struct ChallengeModel {
  static constexpr const char* kXmlName = "ChallengeModel";
  int id = 0;
  int game = 0;  // mini-game id
  std::string end_date;
  std::string mainIcon;
  std::string help;
  std::string back_icon;
  std::vector<::Zekora::Models::RewardModel> rewards;
  std::string name;
  std::vector<std::string> medals;
  std::string scoreText;
  int type = 0;
  int userRank = 0;
  float userScore = 0;
  std::vector<::Zekora::Models::UserModel> records;
  int coinRequired = 0;
  std::optional<int> currentScore;  // no value: not played yet (distinct from 0)
  int numOfTry = 0;
  std::string front_color;
  std::string back_color1;
  bool change_menu_style = false;
  std::string back_color2;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(game, "game");
    NV_FIELD(end_date, "end_date");
    NV_FIELD(mainIcon, "main_icon");
    NV_FIELD(help, "help");
    NV_FIELD(back_icon, "back_icon");
    NV_FIELD(rewards, "rewards");
    NV_FIELD(name, "name");
    NV_FIELD(medals, "medals");
    NV_FIELD(scoreText, "score_text");
    NV_FIELD(type, "type");
    NV_FIELD(userRank, "user_rank");
    NV_FIELD(userScore, "user_score");
    NV_FIELD(records, "records");
    NV_FIELD(coinRequired, "coin_required");
    NV_FIELD(currentScore, "current_score");
    NV_FIELD(numOfTry, "num_of_try");
    NV_FIELD(front_color, "front_color");
    NV_FIELD(back_color1, "back_color1");
    NV_FIELD(change_menu_style, "change_menu_style");
    NV_FIELD(back_color2, "back_color2");
  }
};

}  // namespace Models

namespace Zekora::Models {
using ::Models::ChallengeModel;

// A ranking page.
struct RankingModel {
  static constexpr const char* kXmlName = "RankingModel";
  std::vector<UserModel> best;
  std::vector<UserModel> around_me;
  std::string date_of_weekend;
  std::vector<RewardModel> rewards;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(best, "best");
    NV_FIELD(around_me, "around_me");
    NV_FIELD(date_of_weekend, "date_of_weekend");
    NV_FIELD(rewards, "rewards");
  }
};

// One past event.
struct EventHistoryModel {
  static constexpr const char* kXmlName = "EventHistoryModel";
  Serial::DateTime date;
  std::vector<UserModel> users;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(date, "date");
    NV_FIELD(users, "users");
  }
};

// A result the player earned in an event. `type`: 0 weekly league, 1 mini-game challenge,
// 2 named challenge; `extraData` holds the challenge as JSON text for a challenge.
struct eventRewardsModel {
  static constexpr const char* kXmlName = "eventRewardsModel";
  float score = 0;
  std::string extraData;
  int type = 0;
  int rank = 0;
  std::optional<RewardModel> reward;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(score, "score");
    NV_FIELD(extraData, "extra_data");
    NV_FIELD(type, "type");
    NV_FIELD(rank, "rank");
    NV_FIELD(reward, "reward");
  }
};

}  // namespace Zekora::Models
