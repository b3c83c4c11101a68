/*
 * Presents the result of finished matches one dialog at a time and hands their rewards to the top
 * bar. ShowListOfGames loads a queue, and NextInList walks it, calling Show for each match until
 * one opens. Show parses the match's reward text into the amount fields and keeps a copy of the
 * match, then Fill draws the result, starts the reward change and reports the analytics. The close
 * button runs the stored callback, which leads back to NextInList through a short wait guarded by
 * mustWait. Doubling the coins is a side path: a rewarded video, then a server request.
 */
#include "client/matches/FinishDialogController.h"

#include <algorithm>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/GameHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/matches/ADController.h"
#include "client/matches/CompetationController.h"
#include "client/shell/AudioController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

Models::GameData& Data() {
  return DataManager::Current();
}
void Save() {
  Data().Save();
}

// Text made only of blanks comes back empty, which is what lets checkCanShowFinishDialog treat it
// as no rewards.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Goes through stod, so a decimal amount is cut toward zero: "12.9" gives 12. Empty or non-numeric
// text makes stod throw and counts as 0, so an absent reward needs no special case in Show.
int ToInt(const std::string& s) {
  try {
    return static_cast<int>(std::stod(s));
  } catch (...) {
    return 0;
  }
}

// Zero stays "0" without a plus, and a negative amount brings its own minus: 5 gives "+5", -5
// gives "-5".
std::string Signed(int amount) {
  return amount >= 1 ? "+" + std::to_string(amount) : std::to_string(amount);
}

// Events are dropped when no analytics service is set, so callers need no check of their own.
void Design(const std::string& id, std::optional<double> value = std::nullopt) {
  if (GameAnalytics::service != nullptr) GameAnalytics::service->DesignEvent(id, value);
}

// The bar lives elsewhere in the scene, so the search starts at the scene root. The result can be
// null and callers must check it.
TopBarController* TopBar(Node* from) {
  if (from == nullptr || from->world() == nullptr) return nullptr;
  return from->world()->sceneRoot().GetComponentInChildren<TopBarController>();
}

void SetActive(Node* n, bool on) {
  if (n != nullptr) n->SetActive(on);
}

}  // namespace

FinishDialogController* FinishDialogController::Create(Node* container) {
  if (container == nullptr || container->world() == nullptr) return nullptr;
  Node* n = container->world()->Instantiate(kPrefab, container);
  auto* c = n != nullptr ? n->GetComponent<FinishDialogController>() : nullptr;
  if (c == nullptr) {
    engine::LogError("the finish dialog could not be built");
    return nullptr;
  }
  // The dialog stays hidden until Show has something to present.
  n->SetActive(false);
  return c;
}

void FinishDialogController::Bind(engine::Binder& b) {
  // Binds a field only when the prefab has a part of that name, so a layout may leave parts out.
  // Code that uses these fields has to allow for null.
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("finishDialog", finishDialog);
  opt("btnDouble", btnDouble);
  opt("objLoading", objLoading);
  opt("IQContainer", IQContainer);
  opt("CoinContainer", CoinContainer);
  opt("XPContainer", XPContainer);
  opt("xpAccObj", xpAccObj);
}

// Looks only inside finishDialog and returns null when the dialog or the part is absent. Results
// go straight into helpers such as SetActive, which accept null.
Node* FinishDialogController::Part(const std::string& name) const {
  return finishDialog != nullptr ? finishDialog->FindDescendant(name) : nullptr;
}

std::string FinishDialogController::PartText(const std::string& name) const {
  Node* n = Part(name);
  engine::Text* t = n != nullptr ? Ui::FirstText(n) : nullptr;
  return t != nullptr ? t->text() : std::string();
}

MessageController* FinishDialogController::Dialog() const {
  return node()->GetComponent<MessageController>();
}

bool FinishDialogController::IsOpen() const {
  MessageController* mc = Dialog();
  return mc != nullptr && mc->isOpen;
}

bool FinishDialogController::checkCanShowFinishDialog(const Models::GameModel& game) {
  return !Trim(game.user_rewards).empty();
}

// Returns false when the match has no rewards, a dialog is already open or the node has no message
// controller; NextInList takes that as a cue to move on. On true, onCloseDialog runs later, from
// the close button.
bool FinishDialogController::Show(const Models::GameModel& game, Models::Function onCloseDialog) {
  if (!checkCanShowFinishDialog(game) || IsOpen()) return false;
  auto rewards = TopBarController::splitRewards(Trim(game.user_rewards));
  amountOfCoin = ToInt(rewards["coin"]);
  amountOfXP = ToInt(rewards["xp"]);
  amountOfScore = ToInt(rewards["score"]);
  // Both spellings of true are accepted; other text, including none, means the coins cannot be
  // doubled.
  canDoubleCoin = rewards["double_coin"] == "true" || rewards["double_coin"] == "True";
  game_ = game;
  onClose_ = std::move(onCloseDialog);
  MessageController* mc = Dialog();
  if (mc == nullptr) return false;
  // The rewards are taken at once; the dialog only shows them, so one that never gets its
  // turn in the queue cannot lose them.
  Fill();
  mc->ShowCustomDialog(false, nullptr, false);
  // A friendly match leaves the saved list once its result has been presented, and the list is
  // written back at once.
  if (game.isFriendly) {
    auto& friendly = Data().friendlyGames;
    friendly.erase(std::remove(friendly.begin(), friendly.end(), game.id), friendly.end());
    Save();
  }
  return true;
}

void FinishDialogController::Fill() {
  auto& data = Data();
  // Counted before anything below reads it, so the very first match sees 1 and the rating prompt's
  // "> 3" test first passes on the fourth match.
  data.localData.numberOfPlayedGames += 1;
  Save();
  const Models::GameModel& g = game_;
  const Models::UserModel& user = data.user;
  // Close comes before the callback because Show refuses to open while the dialog is still open.
  if (auto* close = Part("close") != nullptr ? Part("close")->GetComponent<engine::Button>() : nullptr)
    close->SetListener([this] {
      Close();
      if (onClose_) onClose_();
    });

  const std::string status = Helpers::GameHelper::GetGameStatus(g, user);
  const std::string userPoints = CompetationController::GetTotalScore(g, user, true);
  const std::string rivalPoints = CompetationController::GetTotalScore(g, user, false);
  const bool won = status == "user_win_by_time" || status == "user_win_by_score";
  const bool lost = status == "rival_win_by_time" || status == "rival_win_by_score";
  const std::string kind = g.isFriendly ? "FriendlyGame" : "RandomGame";
  // True only when this is the first counted match and the user was its second player; it gates
  // the first-game events below.
  const bool firstMatch = data.localData.numberOfPlayedGames == 1 && user.IsSameUser(g.secondPlayer);

  // Skips the first character of the colour constant before converting the rest. A missing part or
  // image is left alone.
  auto outline = [this](const char* name, const char* color) {
    if (Node* n = Part(name))
      if (auto* img = n->GetComponent<engine::Image>())
        img->color = Helpers::Helper::ConvertStringToColor(color + 1);
  };
  auto scale = [this](const char* name, float s) {
    if (Node* n = Part(name)) n->rect.scale = {s, s};
  };
  lastSound.clear();
  if (won) {
    Ui::SetText(Part("title"), "!ﯼﺪﺷ ﻩﺪﻧﺮﺑ .ﮏﯾﺮﺒﺗ");
    SetActive(Part("user_stars"), true);
    SetActive(Part("rival_stars"), false);
    outline("user_stroke", kWinColor);
    outline("rival_stroke", kLoseColor);
    SetActive(Part("light"), true);
    SetActive(Part("crown"), true);
    scale("user", 1);
    scale("rival", 0.8f);
    SetActive(Part("ConfettiShowerOrangePurple"), true);
    // Asked only after a win, past the third match, and while isRated is unset. This runs inside
    // Fill, so the rating dialog is requested ahead of the finish dialog.
    if (!data.information.isRated && data.localData.numberOfPlayedGames > 3) {
      Node* container = node()->parent() != nullptr ? node()->parent() : node();
      if (Node* rating = world()->Instantiate(kRatingDialog, container)) {
        // Shared by both buttons: choosing "later" also sets isRated, so later wins do not ask
        // again. The node reference covers a rating dialog that is already gone, in which case
        // only the flag is saved.
        auto answered = [rating = engine::NodeRef(rating)] {
          Data().information.isRated = true;
          Save();
          if (Node* r = rating.Get()) {
            Models::GameData::ChangeExtraData(r->parent(), "is_rated", "true", "add");
            if (auto* m = r->GetComponent<MessageController>()) m->CloseCustomDialog(true);
          }
        };
        for (const char* b : {"btn_rate", "btn_later"})
          if (Node* n = rating->FindDescendant(b))
            if (auto* btn = n->GetComponent<engine::Button>()) btn->AddListener(answered);
        auto* m = rating->GetComponent<MessageController>();
        if (m == nullptr) m = rating->AddComponent<MessageController>();
        m->ShowCustomDialog(false, nullptr, false);
      }
    }
    lastSound = cheerAudio;
  } else if (lost) {
    Ui::SetText(Part("title"), "!ﯽﺘﺧﺎﺑ ﻪﻧﺎﻔﺳﺎﺘﻣ");
    SetActive(Part("user_stars"), false);
    SetActive(Part("rival_stars"), true);
    outline("rival_stroke", kWinColor);
    outline("user_stroke", kLoseColor);
    SetActive(Part("light"), false);
    SetActive(Part("crown"), false);
    scale("user", 0.8f);
    scale("rival", 1);
    SetActive(Part("ConfettiShowerOrangePurple"), false);
    // The losing side is drawn smaller, at 0.8, mirroring the winning branch.
    lastSound = loseAudio;
  } else {
    // Reached for a draw and for a status that is none of the four win values. The draw events are
    // sent here because the shared block below handles only wins and losses, and lastSound stays
    // empty.
    Ui::SetText(Part("title"), "!ﯼﻭﺎﺴﻣ");
    SetActive(Part("user_stars"), false);
    SetActive(Part("rival_stars"), false);
    outline("user_stroke", kDrawColor);
    outline("rival_stroke", kDrawColor);
    SetActive(Part("light"), false);
    SetActive(Part("crown"), false);
    scale("user", 1);
    scale("rival", 1);
    SetActive(Part("ConfettiShowerOrangePurple"), false);
    Design("GameResult:" + kind + ":Draw");
    if (g.isBot) {
      Design("GameResultVsBots:Draw");
      Design("drawVsBot", 1);
    }
    if (firstMatch) Design("FirstGameResult:Draw");
  }
  if (won || lost) {
    if (AudioController::IsMusicOn()) engine::GetAudioDevice().PlayEffect(lastSound, 1);
    // The word joins the outcome with how the match ended, so a friendly match won by time reports
    // "GameResult:FriendlyGame:WinByTime".
    const std::string word = won ? (g.finishedByTime ? "WinByTime" : "WinByScore")
                                 : (g.finishedByTime ? "LoseByTime" : "LoseByScore");
    Design("GameResult:" + kind + ":" + word);
    if (g.isBot) {
      Design("GameResultVsBots:" + word);
      Design(won ? "wonTheBot" : "lostToBot", 1);
    }
    if (firstMatch) Design("FirstGameResult:" + word);
  }

  // Points: after a loss by time only the winner's side shows, with its clock mark.
  Ui::SetText(Part("user_score"), "");
  Ui::SetText(Part("rival_score"), "");
  // Both players' parts use the same child name "aa", so each box is looked up under its own
  // player instead of across the whole dialog.
  Node* userBox = Part("user") != nullptr ? Part("user")->FindDescendant("aa") : nullptr;
  Node* rivalBox = Part("rival") != nullptr ? Part("rival")->FindDescendant("aa") : nullptr;
  auto timer = [](Node* box) { return box != nullptr ? box->FindDescendant("timer") : nullptr; };
  if (status == "user_win_by_time") {
    SetActive(userBox, true);
    SetActive(timer(userBox), true);
    SetActive(rivalBox, false);
    SetActive(timer(rivalBox), false);
  } else if (status == "rival_win_by_time") {
    SetActive(userBox, false);
    SetActive(timer(userBox), false);
    SetActive(rivalBox, true);
    SetActive(timer(rivalBox), true);
  } else {
    // Both sides show their totals and no clock mark; this covers draws as well as results decided
    // by score.
    SetActive(userBox, true);
    SetActive(rivalBox, true);
    Ui::SetText(Part("user_score"), userPoints);
    Ui::SetText(Part("rival_score"), rivalPoints);
    SetActive(timer(userBox), false);
    SetActive(timer(rivalBox), false);
  }
  Ui::SetText(Part("user_username"), CompetationController::GetUsername(g, user, true));
  Ui::SetText(Part("rival_username"), CompetationController::GetUsername(g, user, false));

  Ui::SetText(Part("coin"), Signed(amountOfCoin));
  Ui::SetText(Part("xp"), Signed(amountOfXP));
  Ui::SetText(Part("point"), Signed(amountOfScore));
  // Offered only when the rewards allow it, a video handler is set and the world has an ad
  // controller.
  SetActive(btnDouble,
            canDoubleCoin && showRewardedVideo != nullptr && ADController::Find(*world()) != nullptr);
  // The match id is captured by value, so the request names this match even if game_ has changed
  // by then.
  if (auto* b = btnDouble != nullptr ? btnDouble->GetComponent<engine::Button>() : nullptr)
    b->SetListener([this, id = g.id] { ShowVideoAd(id); });

  if (TopBarController* bar = TopBar(node())) {
    // The reward change runs as a sequence on this node, separate from the dialog's own opening.
    // The signed amounts are passed as they are, so a loss can lower the score.
    world()->StartSequence(node(),
                           bar->ChangeUserCSX(amountOfCoin, amountOfXP, static_cast<float>(amountOfScore),
                                              "FinishGameRewards", status, Dialog(), nullptr, 0),
                           "finish rewards");
  } else {
    engine::LogError("no top bar to take the match rewards");
  }
  Ui::SetText(xpAccObj, "");

  if (GameAnalytics::service != nullptr)
    GameAnalytics::service->ProgressionEvent(
        g.finishedByTime ? Platform::ProgressionStatus::Fail : Platform::ProgressionStatus::Complete,
        "OnlineMatch", kind, "", g.currentSet);
  Design("GameFinish:" + std::to_string(data.localData.numberOfPlayedGames));
  if (firstMatch) {
    // Reports the second player's time relative to the first's for up to four sets: 12 against 6
    // gives 2. Sets with a zero first time are skipped to avoid dividing by zero.
    for (size_t n = 0; n < g.sets.size() && n < 4; ++n) {
      const auto& s = g.sets[n];
      if (s.firstPlayerTime != 0)
        Design("FirstGameTimes:" + std::to_string(n + 1), s.secondPlayerTime / s.firstPlayerTime);
    }
  }
  Design("finish_game", 1);
  if (g.finishedByTime) Design("finish_game_by_time", 1);

  auto& local = data.localData;
  // The match is over, so its set ids must not linger in the saved pending lists. The Save after
  // the loop is needed because the earlier one ran before these removals.
  for (const auto& s : g.sets) {
    local.notStartedSets.erase(std::remove(local.notStartedSets.begin(), local.notStartedSets.end(), s.id),
                               local.notStartedSets.end());
    local.notFinishedSets.erase(std::remove(local.notFinishedSets.begin(), local.notFinishedSets.end(), s.id),
                                local.notFinishedSets.end());
  }
  Save();
}

// Does nothing when the dialog is not open, so a repeated call is harmless. Clearing effect_ after
// destroying it keeps a later close from destroying it again.
void FinishDialogController::Close() {
  if (!IsOpen()) return;
  if (MessageController* mc = Dialog()) mc->CloseCustomDialog(false);
  if (effect_ != nullptr) effect_->Destroy();
  effect_ = nullptr;
  SetActive(Part("ConfettiShowerOrangePurple"), false);
  if (!Data().information.iq) ShowIQTutorial();
}

void FinishDialogController::ShowIQTutorial() {
  TutorialController* tc = world()->sceneRoot().GetComponentInChildren<TutorialController>();
  if (tc == nullptr || IQContainer == nullptr) return;
  // Set and saved before the tutorial starts, so it is not offered again even if the user leaves
  // midway. The early return above leaves the flag unset, so the next close tries again.
  Data().information.iq = true;
  Save();
  Node* container = Ui::FindCanvas(node());
  // The three hints are chained through their end callbacks: IQ, then coins, then XP. Starting
  // them together would break that order.
  tc->ShowTutorial(
      container, IQContainer, TutorialController::Type::NoClick, "iq", nullptr, false, 0.5f,
      [tc, container, coin = engine::NodeRef(CoinContainer), xp = engine::NodeRef(XPContainer)] {
        tc->ShowTutorial(
            container, coin.Get(), TutorialController::Type::NoClick, "coin", nullptr, false, 0,
            [tc, container, xp] {
              tc->ShowTutorial(container, xp.Get(), TutorialController::Type::NoClick, "xp", nullptr, false,
                               0, nullptr, 0.7f);
            },
            0.7f);
      },
      0.7f);
}

void FinishDialogController::ShowVideoAd(int game_id) {
  if (!showRewardedVideo) return;
  // The video may outlast the dialog, so the callback holds a node reference and looks the
  // component up again instead of capturing this.
  engine::NodeRef self(node());
  showRewardedVideo(
      node(), "DoubleCoinInRewards",
      [self, game_id] {
        Node* n = self.Get();
        if (auto* c = n != nullptr ? n->GetComponent<FinishDialogController>() : nullptr)
          c->RequestDoubleCoin(game_id);
      },
      objLoading);
}

void FinishDialogController::RequestDoubleCoin(int game_id) {
  SetActive(objLoading, true);
  WebServiceController<Models::IQModel> ws;
  ws.data.AddField("game_id", std::to_string(game_id));
  ws.Request(
      node(), "/competition/catch_double_coin/", "PUT", true,
      [this](long long, Models::IQModel reply) {
        SetActive(objLoading, false);
        // Hidden only on success, so the bonus cannot be claimed twice from this dialog. After an
        // error the button remains, and the connection message can repeat the request with the
        // same match id.
        SetActive(btnDouble, false);
        if (TopBarController* bar = TopBar(node()))
          world()->StartSequence(
              node(), bar->ChangeUserCSX(reply.coin, 0, 0, "AD", "DoubleCoinInRewards", Dialog(), nullptr, 0),
              "double coins");
        // The reply holds just the extra coins, which are what the top bar receives; the label
        // shows the doubled total. A reply of 50 adds 50 and shows "+100".
        Ui::SetText(Part("coin"), "+" + std::to_string(reply.coin * 2));
      },
      [this, game_id](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On CatchDoubleCoin: " + error);
        SetActive(objLoading, false);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()),
                                                       [this, game_id] { RequestDoubleCoin(game_id); });
      });
}

// Replaces the queue and restarts from its first match. Clearing mustWait first lets NextInList
// act immediately instead of starting a wait.
void FinishDialogController::ShowListOfGames(std::vector<Models::GameModel> list, std::string xpAccText) {
  mustWait = false;
  xpAcc = std::move(xpAccText);
  games = std::move(list);
  indexOfGames = 0;
  NextInList();
}

// With matches A (no rewards), B and C, the first call skips A, shows B and sets mustWait. Closing
// B calls this again, which only starts a one-second wait; after it C is shown. Once C is closed
// and the wait is over, the index has reached the end and onCompletelyEnd runs.
void FinishDialogController::NextInList() {
  if (mustWait) {
    world()->StartSequence(node(), NextAfter(1), "next finish dialog");
    return;
  }
  while (indexOfGames < games.size()) {
    // The index moves on before Show is tried, so a refused match is not attempted again.
    const Models::GameModel g = games[indexOfGames++];
    if (Show(g, [this] { NextInList(); })) {
      mustWait = true;
      return;
    }
  }
  mustWait = false;
  if (onCompletelyEnd) {
    // Moved out and cleared before the call, so it runs once and may itself set a new
    // onCompletelyEnd without losing it.
    Models::Function done = std::move(onCompletelyEnd);
    onCompletelyEnd = nullptr;
    done();
  }
}

engine::Sequence FinishDialogController::NextAfter(float seconds) {
  co_await engine::Wait(seconds);
  // Must be cleared before NextInList, which would otherwise start another wait each time and
  // never reach the next match.
  mustWait = false;
  NextInList();
}

}  // namespace Zekora::Controllers
