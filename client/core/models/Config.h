/*
 * Holds the data a client starts from: the economy settings, the bundle that delivers them
 * together with profile, catalogue, products and events, and two small records for tutorial texts
 * and screen colours. The two wire records list their members and keys in a static Visit, through
 * which a serializer can walk them without knowing the type. InitialModel nests ConfigModel and
 * records from the other model headers, so one walk reaches the whole reply. TutorialModel and
 * GameThemeModel have no Visit and are filled by code.
 */
#pragma once
// The server's economy settings and the initial data reply.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Events.h"
#include "client/core/models/MiniGames.h"
#include "client/core/models/Store.h"
#include "client/core/models/Users.h"
#include "client/core/serial/Fields.h"
#include "engine/core/math.h"

namespace Zekora::Models {

// Costs and prizes are coin amounts.
struct ConfigModel {
  // A separate string, so renaming the struct does not change it.
  static constexpr const char* kXmlName = "ConfigModel";
  int costUnlimitedGame = 0;
  int costUnlimitedTime = 0;
  int costExtraGame = 0;
  int costFriendlyGame = 0;
  int prizeEmail = 0;
  int prizeMobile = 0;
  int costInfoRival = 0;
  int costRivalTime = 0;
  int rivalTimeLevel = 0;  // level from which the rival's time may be revealed
  int costTryAgain = 0;
  int costLockOwn = 0;
  std::string prizeDaily;
  int changeOfferGame = 0;
  int maxAliveTime = 0;
  int maxActiveGames = 0;                             // limit on running matches
  // Starts empty, and operator[] does not check bounds, so compare the step with size() before
  // looking up a cost.
  std::vector<int> costOfChangingMiniGameSuggestion;  // indexed by suggestion step
  std::string bannerUrl;
  std::string bannerLink;
  int CoinEarningWithVideoTime = 0;
  int CoinEarningWithVideoAmount = 0;
  int CostHelpFreezeTime = 0;
  int CostHelpDecreaseWrongTime = 0;
  float HelpFreezeTimeSecond = 0;
  float HelpHelpDecreaseWrongTimeRatio = 0;
  int numOfFreeTryLockedGames = 0;
  int costOfTryLockedGames = 0;
  // May be empty; test that before taking the first entry.
  std::vector<RewardModel> prizeOfInviteFirend;  // what an inviter earns; the first is shown
  // Having no value is distinct from a reward whose amounts are all zero, so test it before
  // dereferencing.
  std::optional<RewardModel> prizeOfSetInviter;  // what entering an inviter's code earns
  int maxFreeTryChallenge = 0;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(costUnlimitedGame, "cost_unlimited_game");
    NV_FIELD(costUnlimitedTime, "cost_unlimited_time");
    NV_FIELD(costExtraGame, "cost_extra_game");
    NV_FIELD(costFriendlyGame, "cost_friendly_game");
    NV_FIELD(prizeEmail, "prize_email");
    NV_FIELD(prizeMobile, "prize_mobile");
    NV_FIELD(costInfoRival, "cost_info_rival");
    NV_FIELD(costRivalTime, "cost_rival_time");
    NV_FIELD(rivalTimeLevel, "rival_time_level");
    NV_FIELD(costTryAgain, "cost_try_again");
    NV_FIELD(costLockOwn, "cost_lock_own");
    NV_FIELD(prizeDaily, "prize_daily");
    NV_FIELD(changeOfferGame, "change_offer_game");
    NV_FIELD(maxAliveTime, "max_alive_time");
    NV_FIELD(maxActiveGames, "max_active_games");
    NV_FIELD(costOfChangingMiniGameSuggestion, "cost_of_changing_mini_game_suggestion");
    NV_FIELD(bannerUrl, "banner_img");
    NV_FIELD(bannerLink, "banner_link");
    NV_FIELD(CoinEarningWithVideoTime, "coin_earning_with_video_time");
    NV_FIELD(CoinEarningWithVideoAmount, "coin_earning_with_video_amount");
    NV_FIELD(CostHelpFreezeTime, "cost_help_freeze_time");
    NV_FIELD(CostHelpDecreaseWrongTime, "cost_help_decrease_wrong_time");
    NV_FIELD(HelpFreezeTimeSecond, "help_freeze_time_second");
    NV_FIELD(HelpHelpDecreaseWrongTimeRatio, "help_help_decrease_wrong_time_ratio");
    NV_FIELD(numOfFreeTryLockedGames, "num_of_free_try_locked_games");
    NV_FIELD(costOfTryLockedGames, "cost_of_try_locked_games");
    // Here the key and the member name differ in meaning: the prizes for inviting come under
    // "prize_of_inviter", the one for entering a code under "prize_of_invited".
    NV_FIELD(prizeOfInviteFirend, "prize_of_inviter");
    NV_FIELD(prizeOfSetInviter, "prize_of_invited");
    NV_FIELD(maxFreeTryChallenge, "max_free_try_challenge");
  }
};

// Reply of the initial data request.
struct InitialModel {
  static constexpr const char* kXmlName = "InitialModel";
  std::vector<MiniGameTypeModel> miniGameTypes;
  // The optional parts of this reply start without a value, which lets a reader tell an absent
  // section from one full of defaults.
  std::optional<ConfigModel> config;
  std::optional<UserModel> userProfile;
  bool payDailyPrize = false;
  std::optional<InfoModel> extraData;
  std::vector<eventRewardsModel> event_rewards;
  std::vector<std::string> gameRules;
  std::vector<ProductsListModel> products;
  // Same type as the challenge that an event reward carries as text in its extraData, but here it
  // is a nested object and needs no second decoding.
  std::optional<ChallengeModel> challenge;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(miniGameTypes, "mini_games");
    NV_FIELD(config, "config");
    NV_FIELD(userProfile, "user_profile");
    NV_FIELD(payDailyPrize, "pay_daily_prize");
    NV_FIELD(extraData, "extra_data");
    NV_FIELD(event_rewards, "event_rewards");
    NV_FIELD(gameRules, "game_rules");
    NV_FIELD(products, "products");
    NV_FIELD(challenge, "challenge");
  }
};

// Texts of one tutorial step.
struct TutorialModel {
  std::string title;
  std::string description;
  std::string buttonText;
  TutorialModel() = default;
  // Takes the texts by value and moves them into place, so a caller passing temporaries avoids a
  // second copy.
  TutorialModel(std::string title_, std::string description_, std::string buttonText_)
      : title(std::move(title_)), description(std::move(description_)), buttonText(std::move(buttonText_)) {}
};

// Colours of a play screen: `bG` is a picture's resource path.
struct GameThemeModel {
  std::string bG;
  engine::Color pColor;
  engine::Color sColor;
};

}  // namespace Zekora::Models
