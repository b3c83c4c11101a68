/*
 * Holds the player-related records that move between the server's JSON, the local store and the
 * rest of the client. Each record is plain data with default values and a static Visit that hands
 * its members, one by one, to a visitor, so readers and writers share a single list. NV_FIELD
 * takes the store's element name from the member's own spelling and the JSON key from its second
 * argument. Renaming a member therefore changes the stored format but not the wire format. Larger
 * records nest smaller ones through std::optional when the part may be absent and through
 * std::vector when it repeats.
 */
#pragma once
// Players, their flags, rewards, medals and the version check.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/models/Avatars.h"
#include "client/core/models/MiniGames.h"
#include "client/core/serial/Fields.h"

namespace Models {

// Declared in the outer ::Models namespace and brought into Zekora::Models by the
// using-declaration below, so both spellings name one type. The NV_FIELD macros spell out
// ::Zekora::Serial in full, which is why they also work here.
struct MedalModel {
  // Having this constant is what makes a type satisfy the Record concept. ItemName returns it too,
  // so an entry of a std::vector<MedalModel> is named "MedalModel".
  static constexpr const char* kXmlName = "MedalModel";
  int game = 0;
  int total = 0;
  std::string medalUrl;
  std::string extraData;

  // S is deduced, so the same list serves a const record that is being written and a mutable one
  // that is being filled. A member left out of this list is seen by no visitor.
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(game, "game");
    NV_FIELD(total, "total");
    NV_FIELD(medalUrl, "medal_url");
    NV_FIELD(extraData, "extra_data");
  }
};

}  // namespace Models

namespace Zekora::Models {
using ::Models::MedalModel;

// A prize.
struct RewardModel {
  static constexpr const char* kXmlName = "RewardModel";
  int coin = 0;
  int xp = 0;
  float score = 0;
  std::string sundry;  // free text of other prizes
  // Empty means no medal came with the prize, which a default MedalModel with zeros could not
  // express.
  std::optional<MedalModel> medal;
  std::vector<int> unLockedGames;  // ids of mini-games unlocked

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(coin, "coin");
    NV_FIELD(xp, "xp");
    NV_FIELD(score, "score");
    NV_FIELD(sundry, "sundry");
    NV_FIELD(medal, "medal");
    // The store element is "unLockedGames", with the member's odd capital, while the wire key is
    // "unlocked_games". The entries are plain ints, so ItemName calls them "int".
    NV_FIELD(unLockedGames, "unlocked_games");
  }
};

// A player as the server describes it.
struct UserModel {
  static constexpr const char* kXmlName = "UserModel";
  bool isguest = false;
  std::string username;  // empty: nobody is signed in
  std::string password;  // accepted from the server, never used and never stored
  std::string email;
  std::string phone;
  std::string token;
  std::optional<AvatarModel> AvatarItems;
  int gender = 0;
  int education = 0;
  int province = 0;
  int ageRange = 0;  // 0: not given
  // The default is not empty, so an empty text from the server and a missing value are different
  // things. The kKeepEmpty flag in Visit preserves that difference in the local store.
  std::string color = "EDC000";
  int coin = 0;
  int xp = 0;
  int next_xp = 0;
  int level = 0;
  int rank = 0;
  int weeklyRank = 0;
  float score = 0;
  std::string invitationCode;
  std::string inviter;
  std::optional<RewardModel> reward;
  std::string unlimitedTime;
  std::string accExpireDate;
  // Kept as text, although ProductItemsModel reads the same "acc_amount" key as a float. Convert
  // it before doing arithmetic.
  std::string accAmount;
  int userId = 0;
  int id = 0;

  // Has to be spelled out because the constructor below would otherwise suppress the implicit one.
  UserModel() = default;
  // Takes its arguments by value and moves them into place. Everything else keeps its default, so
  // a user built this way has color "EDC000", level 0 and no reward.
  UserModel(std::string username_, std::string password_, std::string email_, std::string phone_)
      : username(std::move(username_)),
        password(std::move(password_)),
        email(std::move(email_)),
        phone(std::move(phone_)) {}

  // Case-insensitive comparison of user names; false when either is missing.
  bool IsSameUser(std::string_view name) const;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(isguest, "isguest");
    NV_FIELD(username, "username");
    // kNoXml keeps the password out of the local store in both directions: it is not written there
    // and is ignored if an element of that name is read.
    NV_FIELD_F(password, "password", ::Zekora::Serial::kNoXml);
    NV_FIELD(email, "email");
    // Stored as "phone" but sent as "mobile". The token below differs in the same way, as "token"
    // and "auth_token".
    NV_FIELD(phone, "mobile");
    NV_FIELD(token, "auth_token");
    NV_FIELD(AvatarItems, "avatar_items");
    NV_FIELD(gender, "gender");
    NV_FIELD(education, "education");
    NV_FIELD(province, "province");
    NV_FIELD(ageRange, "age_range");
    NV_FIELD_F(color, "color", ::Zekora::Serial::kKeepEmpty);
    NV_FIELD(coin, "coin");
    NV_FIELD(xp, "xp");
    NV_FIELD(next_xp, "next_xp");
    NV_FIELD(level, "level");
    NV_FIELD(rank, "rank");
    NV_FIELD(weeklyRank, "weekly_rank");
    NV_FIELD(score, "score");
    NV_FIELD(invitationCode, "invitation_code");
    NV_FIELD(inviter, "inviter");
    NV_FIELD(reward, "reward");
    NV_FIELD(unlimitedTime, "unlimited_time");
    NV_FIELD(accExpireDate, "acc_expire_date");
    NV_FIELD(accAmount, "acc_amount");
    // The wire carries two separate numbers, "user" and "id". They land in userId and id and must
    // not be swapped.
    NV_FIELD(userId, "user");
    NV_FIELD(id, "id");
  }
};

// The server-kept per-user flags (the user's extra data). The JSON keys are also the keys sent
// to mark a flag as set.
struct InfoModel {
  static constexpr const char* kXmlName = "InfoModel";
  bool welcomeTutorial = false;
  bool goToCompetition = false;
  bool createNewGame = false;
  bool createSecGame = false;
  bool startSet = false;
  bool finishFirstSet = false;
  bool restartSet = false;
  bool startSecSet = false;
  bool iq = false;
  bool chooseMiniGame = false;
  bool changeMiniGame = false;
  bool howToFinishGame = false;
  bool rivalPersonalPage = false;
  bool gameRules = false;
  bool pleaseWait = false;
  bool must_change_password = false;
  bool goToExercises = false;
  bool goToRanking = false;
  bool isPlayedAnyGame = false;
  bool payDailyPrize = false;
  bool earnedMobilePrize = false;
  bool isRated = false;
  bool earnedEmailPrize = false;
  bool seeRivalTime = false;
  bool decreaseWrongTime = false;
  bool freezeTime = false;
  // The only counter in this record; the other members are yes/no flags that start as false.
  int inviteCount = 0;
  bool reaction = false;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    // The key is "welcome", not the member's name. Code that marks this flag as set must send the
    // key.
    NV_FIELD(welcomeTutorial, "welcome");
    NV_FIELD(goToCompetition, "go_to_competition");
    NV_FIELD(createNewGame, "create_new_game");
    NV_FIELD(createSecGame, "create_sec_game");
    NV_FIELD(startSet, "start_set");
    NV_FIELD(finishFirstSet, "finish_first_set");
    NV_FIELD(restartSet, "restart_set");
    NV_FIELD(startSecSet, "start_sec_set");
    NV_FIELD(iq, "iq");
    NV_FIELD(chooseMiniGame, "choose_mini_game");
    NV_FIELD(changeMiniGame, "change_mini_game");
    NV_FIELD(howToFinishGame, "how_to_finish_game");
    NV_FIELD(rivalPersonalPage, "rival_personal_page");
    NV_FIELD(gameRules, "game_rules");
    NV_FIELD(pleaseWait, "please_wait");
    NV_FIELD(must_change_password, "must_change_password");
    NV_FIELD(goToExercises, "go_to_exercises");
    NV_FIELD(goToRanking, "go_to_ranking");
    NV_FIELD(isPlayedAnyGame, "is_played_any_game");
    NV_FIELD(payDailyPrize, "pay_daily_prize");
    NV_FIELD(earnedMobilePrize, "earned_mobile_prize");
    NV_FIELD(isRated, "is_rated");
    NV_FIELD(earnedEmailPrize, "earned_email_prize");
    NV_FIELD(seeRivalTime, "see_rival_time");
    NV_FIELD(decreaseWrongTime, "decrease_wrong_time");
    NV_FIELD(freezeTime, "freeze_time");
    NV_FIELD(inviteCount, "invite_count");
    NV_FIELD(reaction, "reaction");
  }
};

// A player's match results.
struct GameInfo {
  static constexpr const char* kXmlName = "GameInfo";
  // Being floats, these give fractional shares without a cast: 1 win out of 4 results is 0.25.
  float winners = 0;
  float losers = 0;
  float equals = 0;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(winners, "winners");
    NV_FIELD(losers, "losers");
    NV_FIELD(equals, "equals");
  }
};

// A player's public page.
struct PersonalModel {
  static constexpr const char* kXmlName = "PersonalModel";
  std::optional<UserModel> userProfile;
  std::vector<MiniGameTypeModel> minigames_averages;
  std::optional<GameInfo> gameinfo;
  // Separate from userProfile->coin: this one is read from the top level of the reply, that one
  // from the nested "user_profile" object.
  int coin = 0;
  std::vector<MedalModel> medals;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(userProfile, "user_profile");
    NV_FIELD(minigames_averages, "minigames_average_time");
    NV_FIELD(gameinfo, "user_games_info");
    NV_FIELD(coin, "coin");
    NV_FIELD(medals, "medals");
  }
};

// Reply of the level-up check.
struct LevelUpModel {
  static constexpr const char* kXmlName = "LevelUpModel";
  bool status = false;  // true when a new level was reached
  std::string description;
  // This and the next two members use the same keys as in UserModel, but belong to this reply.
  // Nothing here copies them into a UserModel.
  int level = 0;
  int xp = 0;
  int next_xp = 0;
  // A single optional prize in spite of the plural name; several gains are expressed by the
  // members of the one RewardModel.
  std::optional<RewardModel> rewards;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(status, "status");
    NV_FIELD(description, "description");
    NV_FIELD(level, "level");
    NV_FIELD(xp, "xp");
    NV_FIELD(next_xp, "next_xp");
    NV_FIELD(rewards, "rewards");
  }
};

// Reply of the version check.
struct VersionModel {
  static constexpr const char* kXmlName = "VersionModel";
  int id = 0;
  // Text, so a plain string comparison does not follow numeric order: "1.10" sorts before "1.9".
  std::string versionNumber;
  std::string description;
  std::string link;
  bool mandatory = false;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(versionNumber, "version_number");
    NV_FIELD(description, "description");
    NV_FIELD(link, "app_link");
    NV_FIELD(mandatory, "mandatory");
  }
};

}  // namespace Zekora::Models
