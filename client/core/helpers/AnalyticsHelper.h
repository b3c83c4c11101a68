#pragma once
// Every analytics event id, resource name, dimension and server analytics key the game sends,
// so no caller spells one by hand. Ids built at run time have a function.
#include <string>
#include <string_view>

#include "client/platform/analytics/AnalyticsService.h"

namespace engine {
class Node;
}

namespace Zekora::Helpers {

namespace AnalyticsEvents {
using Id = std::string_view;

// Welcome and sign-in.
inline constexpr Id WelcomeEnteredFirstTime = "Welcome:EnteredFirstTime";
inline constexpr Id WelcomeLoginEntered = "Welcome:Login:Entered";
inline constexpr Id WelcomeSignUpEntered = "Welcome:SignUp:Entered";
inline constexpr Id WelcomeLoginAsGuestTried = "Welcome:LoginAsGuest:Tried";
inline constexpr Id WelcomeLoginAsGuestSuccessful = "Welcome:LoginAsGuest:Successful";
inline constexpr Id WelcomeLoginTried = "Welcome:Login:Tried";
inline constexpr Id WelcomeLoginSuccessful = "Welcome:Login:Successful";
inline constexpr Id WelcomeSignUpTried = "Welcome:SignUp:Tried";
inline constexpr Id WelcomeSignUpSuccessful = "Welcome:SignUp:Successful";
inline constexpr Id WelcomeForgetPassTried = "Welcome:ForgetPass:Tried";
inline constexpr Id WelcomeForgetPassSuccessful = "Welcome:ForgetPass:Successful";
inline constexpr Id WelcomeCompleted = "Welcome:Completed";
inline constexpr Id WelcomeRemoteConfigReceived = "Welcome:RemoteConfigReceived";

// Home pages, for GuiClick().
inline constexpr Id PageMenuRanking = "MenuRanking";
inline constexpr Id PageMenuChat = "MenuChat";
inline constexpr Id PageMenuHome = "MenuHome";
inline constexpr Id PageMenuExerciseGame = "MenuExerciseGame";
inline constexpr Id PageMenuShop = "MenuShop";
std::string GuiClick(std::string_view pageKey);           // "GuiClick:MenuHome"
std::string GuiClickUserAvatar(std::string_view origin);  // "GuiClick:UserAvatar:FromMainPage"
inline constexpr Id GuiClickGameRules = "GuiClick:GameRules";
std::string GuiClickRestartMiniGame(std::string_view miniGameName);

// Tutorials: `key` is the flag's key, turned into camel case ("go_to_ranking" -> "goToRanking").
std::string Tutorial(std::string_view key);   // old-style overlay shown
std::string Tutorial2(std::string_view key);  // tooltip completed

// Settings and profile.
std::string GameSettingsMusic(bool on);  // "GameSettings:Music:On" / ":Off"
inline constexpr Id ProfileSettingsSetMobile = "ProfileSettings:SetMobile";
inline constexpr Id ProfileSettingsSubmitMobile = "ProfileSettings:SubmitMobile";
inline constexpr Id ProfileSettingsSetEmail = "ProfileSettings:SetEmail";
inline constexpr Id ProfileSettingsSubmitEmail = "ProfileSettings:SubmitEmail";
inline constexpr Id ProfileSettingsChangedUsername = "ProfileSettings:ChangedUsername";
inline constexpr Id ProfileSettingsChangedPassword = "ProfileSettings:ChangedPassword";
inline constexpr Id ProfileSettingsSetInviter = "ProfileSettings:SetInviter";

// Avatar. Parts are "brain", "eye", "mouth", "mustache", "glass".
std::string AvatarSelectItem(std::string_view part, int itemId);  // "Avatar:SelectItem:eye:12"
std::string AvatarByeItemSuccess(std::string_view item);
std::string AvatarByeItemNotEnoughCoin(std::string_view item);

// Match limits and matches.
inline constexpr Id GameLimitShow = "GameLimit:Show";
inline constexpr Id GameLimitExtraGameEnabled = "GameLimit:ExtraGame:Enabled";
inline constexpr Id GameLimitUnlimitedGameEnabled = "GameLimit:UnlimitedGame:Enabled";
std::string GameStart(bool withBot);  // "GameStart:WithBot" / "GameStart:WithHuman"
inline constexpr Id SelectMiniGameTypeFreeSelected = "SelectMiniGameType:Free:Selected";
inline constexpr Id SelectMiniGameTypeNonFreeSelected = "SelectMiniGameType:NonFree:Selected";
inline constexpr Id SelectMiniGameTypeChangeSuggestionsByCoin = "SelectMiniGameType:ChangeSuggestions:ByCoin";
inline constexpr Id SelectMiniGameTypeChangeSuggestionsByVideo =
    "SelectMiniGameType:ChangeSuggestions:ByVideo";
std::string SetReaction(std::string_view emojiName);
inline constexpr Id SetReactionDelete = "SetReaction:Delete";
inline constexpr Id HelpSeeRivalTimeEnabled = "Help:SeeRivalTime:Enabled";
inline constexpr Id HelpTryAgainEnabled = "Help:TryAgain:Enabled";

// Plays. `mode` is "Competition" or "Exercise".
inline constexpr Id ModeCompetition = "Competition";
inline constexpr Id ModeExercise = "Exercise";
std::string MiniGameScore(std::string_view mode, std::string_view name, std::string_view difficulty);
std::string MiniGameQuestionCount(std::string_view mode, std::string_view name, std::string_view difficulty);
std::string MiniGameTime(std::string_view mode, std::string_view name, std::string_view difficulty);
inline constexpr Id ChallengeFinishQuestions = "Challenge:FinishQuestions";
std::string NumbersOfPlayedSets(int count);

// Finished matches. Result words:
inline constexpr Id ResultWinByTime = "WinByTime";
inline constexpr Id ResultWinByScore = "WinByScore";
inline constexpr Id ResultLoseByTime = "LoseByTime";
inline constexpr Id ResultLoseByScore = "LoseByScore";
inline constexpr Id ResultDraw = "Draw";
std::string GameResult(bool friendly, std::string_view result);  // "GameResult:RandomGame:Draw"
std::string GameResultVsBots(std::string_view result);
std::string FirstGameResult(std::string_view result);
std::string FirstGameTimes(int setNumber);
std::string GameFinish(int number);

// Challenges and store.
inline constexpr Id ChallengeEnterPage = "Challenge:EnterPage";
inline constexpr Id ChallengeStart = "Challenge:Start";
inline constexpr Id StoreDailyPrizeAwarded = "Store:DailyPrize:Awarded";
inline constexpr Id StoreDailyPrizeExtraClick = "Store:DailyPrize:ExtraClick";
inline constexpr Id StoreAdVideoAwarded = "Store:AdVideo:Awarded";
std::string StoreAcceleratorOpenedBuyDialog(std::string_view product);
std::string StoreAcceleratorPurchased(std::string_view product);

// Not-enough-coins ids.
inline constexpr Id HelpDecreaseWrongTimeNotEnoughCoin = "Help:DecreaseWrongTime:NotEnoughCoin";
inline constexpr Id HelpFreezeTimeNotEnoughCoin = "Help:FreezeTime:NotEnoughCoin";
inline constexpr Id HelpTryAgainNotEnoughCoin = "Help:TryAgain:NotEnoughCoin";
inline constexpr Id HelpSeeRivalTimeNotEnoughCoin = "Help:SeeRivalTime:NotEnoughCoin";
inline constexpr Id GameLimitExtraGameNotEnoughCoin = "GameLimit:ExtraGame:NotEnoughCoin";
inline constexpr Id GameLimitUnlimitedGameNotEnoughCoin = "GameLimit:UnlimitedGame:NotEnoughCoin";
inline constexpr Id SelectMiniGameTypeNonFreeNotEnoughCoin = "SelectMiniGameType:NonFree:NotEnoughCoin";
inline constexpr Id SelectMiniGameTypeChangeSuggestionsNotEnoughCoin =
    "SelectMiniGameType:ChangeSuggestions:NotEnoughCoin";
inline constexpr Id ChallengeNotEnoughCoin = "Challenge:NotEnoughCoin";
inline constexpr Id TryLockedGames = "TryLockedGames";
std::string StoreAcceleratorNotEnoughCoin(std::string_view product);

// Resource events: flows (the service's ResourceFlow), currencies, item types and ids.
using Flow = Platform::ResourceFlow;
inline constexpr Id CurrencyCoin = "Coin";
inline constexpr Id CurrencyXP = "XP";
inline constexpr Id CurrencyScore = "Score";
inline constexpr Id ItemInitialCoin = "InitialCoin";
inline constexpr Id ItemLevelUpRewards = "LevelUpRewards";
std::string ItemLevelUpToLevel(int level);  // "LevelUpToLevel5"
inline constexpr Id ItemEventRewards = "EventRewards";
std::string ItemEventRewardsRank(int rank);  // "EventRewardsRank3"
inline constexpr Id ItemRewards = "Rewards";
inline constexpr Id ItemSetMobileRewards = "set_mobile_rewards";
inline constexpr Id ItemChangeOfferGame = "ChangeOfferGame";
inline constexpr Id ItemHelp = "Help";
inline constexpr Id ItemTryAgain = "TryAgain";
inline constexpr Id ItemCreateNewGame = "CreateNewGame";
inline constexpr Id ItemStartExtraGame = "start_extra_game";
inline constexpr Id ItemStartFriendlyGame = "start_friendly_game";

// Progression events (statuses are the service's ProgressionStatus).
using Progression = Platform::ProgressionStatus;
inline constexpr Id ProgressionOnlineMatch = "OnlineMatch";
inline constexpr Id ProgressionFriendlyGame = "FriendlyGame";
inline constexpr Id ProgressionRandomGame = "RandomGame";

// Error events; the game raises them all as critical.
inline constexpr Platform::ErrorSeverity ErrorSeverity = Platform::ErrorSeverity::Critical;
std::string GameInitializingFailed(std::string_view status, std::string_view error,
                                   std::string_view username);

// Keys of the server's own analytics counters.
inline constexpr Id KeyCoinsReceived = "coinsReceived";
inline constexpr Id KeyCoinsPaid = "coinsPaid";
inline constexpr Id KeyCreateGame = "create_game";
inline constexpr Id KeyGameVsBot = "GameVsBot";
inline constexpr Id KeyGameVsHuman = "GameVsHuman";
inline constexpr Id KeyWonTheBot = "wonTheBot";
inline constexpr Id KeyLostToBot = "lostToBot";
inline constexpr Id KeyDrawVsBot = "drawVsBot";
}  // namespace AnalyticsEvents

class AnalyticsHelper {
 public:
  // The three custom dimensions, set after every initial data load.
  static std::string Dimension1(int numberOfPlayedGames);   // "Lazy", "Active", "Addicted"
  static std::string Dimension2(int numberOfDaysLoggedIn);  // "NewUser", "StableUser", "ConstantUser"
  static std::string Dimension3(float score);  // "Stupid", "Normal", "Adroit", "Clever", "Witted"

  // The value of a server analytics counter as sent: 1, -20, 0.5.
  static std::string ValueText(float value);

  // The server analytics request: PUT "/api/send_analytics_data/" with the token and the form
  // fields key and value, owned by `owner`. Success is logged; failures are dropped.
  static void SendAnalyticsData(engine::Node* owner, std::string_view key, float value);
  static constexpr std::string_view kSendPath = "/api/send_analytics_data/";
};

}  // namespace Zekora::Helpers
