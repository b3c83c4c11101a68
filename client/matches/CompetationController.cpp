/*
 * Runs the screen of one match: it fetches the match, draws its sets and lets the user play,
 * react, buy a look at the rival's time or leave. The rule functions near the top work on the
 * models passed to them, and the screen methods turn their answers into texts, marks and buttons.
 * After each fetch RenderDetails has to run before the tutorials or the play button are used,
 * because it sets isUserTurn and isUserStarter. Playing ends in goToGame, which fills PlaySettings
 * and loads the game scene. canRefresh holds reloads back while a score animation runs.
 */
#include "client/matches/CompetationController.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/GameHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/matches/ADController.h"
#include "client/matches/FinishDialogController.h"
#include "client/matches/GameCardController.h"
#include "client/matches/GamesListController.h"
#include "client/matches/PlaySettings.h"
#include "client/shell/AudioController.h"
#include "client/shell/BackController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "client/shell/welcome/WelcomeController.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Color;
using Models::GameModel;
using Models::SetModel;
using Models::UserModel;
using Project::Common::Controllers::DataManager;

namespace {

// These texts are stored as joined letter forms in reversed order, line by line, while the cell
// texts in GetSetScore are in ordinary order. Text pasted here in ordinary order would not match
// its neighbours.
constexpr const char* kYourTurn = "ﻦﮐ ﯼﺯﺎﺑ";
constexpr const char* kRivalTurn = "ﻒﯾﺮﺣ ﺖﺑﻮﻧ";
constexpr const char* kWaitingAcceptance = "ﺵﺮﯾﺬﭘ ﺭﺎﻈﺘﻧﺍ ﺭﺩ\nﻒﯾﺮﺣ ﻂﺳﻮﺗ ﺖﺳﺍﻮﺧﺭﺩ";
constexpr const char* kOkButton = "ﻡﺪﺷ ﻪﺟﻮﺘﻣ";

Models::GameData& Data() {
  return DataManager::Current();
}
void Save() {
  Data().Save();
}

bool Contains(const std::vector<int>& list, int id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}
void Remove(std::vector<int>& list, int id) {
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// Set numbers count from 1, so number 1 is sets[0]; zero, negative and too large numbers give
// null. The pointer leads into game.sets and must not be kept once the match is replaced by a new
// reply.
const SetModel* SetAt(const GameModel& game, int setNumber) {
  if (setNumber < 1 || setNumber > static_cast<int>(game.sets.size())) return nullptr;
  return &game.sets[static_cast<size_t>(setNumber - 1)];
}

// A value the server keeps from the user comes as a negative number: the rival has played.
bool Played(float value) {
  // Exactly zero means not played yet, so 12.5 and -1 both count as played.
  return value != 0;
}

void PaintText(engine::Text* t, Color c, bool bold) {
  if (t == nullptr) return;
  t->SetColor(c);
  t->style.bold = bold;
}

// Searches the current scene on each call, so the caller gets null, not a stale pointer, when the
// scene has no bar.
TopBarController* TopBar(engine::Node* from) {
  if (from == nullptr || from->world() == nullptr) return nullptr;
  return from->world()->sceneRoot().GetComponentInChildren<TopBarController>();
}

// The top bar takes a price and reports it; without a bar on screen the balance changes here.
void PayPrice(engine::Node* owner, int price, const std::string& itemType, const std::string& itemId) {
  if (TopBarController* bar = TopBar(owner)) {
    owner->world()->StartSequence(bar->node(),
                                  bar->ChangeUserCSX(-price, 0, 0, itemType, itemId, nullptr, nullptr, 0),
                                  "pay " + itemId);
    return;
  }
  // Without a bar, the balance, the save and the spending event are all done here, with the same
  // item type and id the bar would have received.
  Data().user.coin -= price;
  Save();
  GameAnalytics::Resource(Platform::ResourceFlow::Sink, "Coin", price, itemType, itemId);
}

TutorialController* Tutorials(engine::Node* from) {
  if (from == nullptr || from->world() == nullptr) return nullptr;
  return from->world()->sceneRoot().GetComponentInChildren<TutorialController>();
}

// activeTutorials is shared by the whole client and lists tutorials on show. Checking it keeps a
// refresh of the page from stacking the same tutorial twice; ForgetTutorial takes the key out
// again.
bool TutorialActive(const std::string& key) {
  auto& a = TutorialController::activeTutorials;
  return std::find(a.begin(), a.end(), key) != a.end();
}

void ForgetTutorial(const std::string& key) {
  auto& a = TutorialController::activeTutorials;
  a.erase(std::remove(a.begin(), a.end(), key), a.end());
}

}  // namespace

// ---- Rules -------------------------------------------------------------------------------

bool CompetationController::IsFirstPlayer(const GameModel& game, const UserModel& user) {
  return user.IsSameUser(game.firstPlayer);
}

// A false turn belongs to the first player and a true one to the second. A user who is neither
// never has the turn.
bool CompetationController::IsUserTurn(const GameModel& game, const UserModel& user) {
  if (user.IsSameUser(game.firstPlayer)) return !game.turn;
  if (user.IsSameUser(game.secondPlayer)) return game.turn;
  return false;
}

// The starter is the one who picks the mini-game of a fresh set. That takes the turn, being the
// player whose place it is to start this set, and a set whose brain and mini-game types are both
// still 0. Once a mini-game is chosen the answer is false, and Play goes straight to the game.
bool CompetationController::IsUserStarter(const GameModel& game, const UserModel& user) {
  if (game.isFinished || !IsUserTurn(game, user)) return false;
  const SetModel* set = SetAt(game, game.currentSet);
  if (set == nullptr) return false;
  if (FirstPlayerStarts(game.currentSet) != IsFirstPlayer(game, user)) return false;
  return set->brainType == 0 && set->miniGameType == 0;
}

// Comparing the two flags picks the side. When the second player asks for the rival, first and
// userUsername are both false, so they are equal and the first player's name is taken. An empty
// name, as in a match with no second player yet, shows as "?".
std::string CompetationController::GetUsername(const GameModel& game, const UserModel& user,
                                               bool userUsername) {
  const bool first = IsFirstPlayer(game, user);
  const std::string& name = (first == userUsername) ? game.firstPlayer : game.secondPlayer;
  return name.empty() ? "?" : name;
}

// Picks the side in the same way as GetUsername. The result is a plain whole number in text form,
// which RenderDetails turns back into an int for the animation.
std::string CompetationController::GetTotalScore(const GameModel& game, const UserModel& user,
                                                 bool isUserTotalScore) {
  const bool first = IsFirstPlayer(game, user);
  return std::to_string((first == isUserTotalScore) ? game.firstPlayerScore : game.secondPlayerScore);
}

Models::CurrentSetModel CompetationController::GetCurrentSetInfo(const GameModel& game) {
  Models::CurrentSetModel info;
  // Stays one past the last set when both players have played them all, so no row is then treated
  // as the current one.
  info.setNumber = countOfSets + 1;
  for (int i = 0; i < static_cast<int>(game.sets.size()) && i < countOfSets; ++i) {
    const SetModel& s = game.sets[static_cast<size_t>(i)];
    // The first set that somebody still has to play is the current one. A hidden rival value is
    // negative and counts as played.
    if (Played(s.firstPlayerTime) && Played(s.secondPlayerTime)) continue;
    info.setNumber = i + 1;
    int brain = s.brainType;
    // A set with no brain type yet borrows the one of the set before it; the first set has none to
    // borrow and leaves name and icon as they were.
    if (brain == 0 && i > 0) brain = game.sets[static_cast<size_t>(i - 1)].brainType;
    switch (brain) {
      case 1:
        info.name = "ﺰﮐﺮﻤﺗ";
        info.icon = "Matches/brain_focus";
        break;
      case 2:
        info.name = "ﺕﺎﺒﺳﺎﺤﻣ";
        info.icon = "Matches/brain_math";
        break;
      case 3:
        info.name = "ﻪﻈﻓﺎﺣ";
        info.icon = "Matches/brain_memory";
        break;
      case 4:
        info.name = "ﯼﺭﺍﺪﯾﺩ";
        info.icon = "Matches/brain_visual";
        break;
      default:
        break;
    }
    break;
  }
  return info;
}

// Answers from the user's side with "user", "rival", "draws" or "unknown". With scoring method 1
// the larger value wins, otherwise the smaller. For 12.5 against 15 under method 0 the first
// player wins, so a user who is the second player gets "rival".
std::string CompetationController::GetSetWinner(const UserModel& user, const GameModel& game, int setNumber) {
  const SetModel* set = SetAt(game, setNumber);
  if (set == nullptr) return "unknown";
  // A hidden rival value (negative) is never compared: the winner is told once both are shown.
  if (set->firstPlayerTime <= 0 || set->secondPlayerTime <= 0) return "unknown";
  if (set->firstPlayerTime == set->secondPlayerTime) return "draws";
  const bool firstWins = set->scoringMethod == 1 ? set->firstPlayerTime > set->secondPlayerTime
                                                 : set->firstPlayerTime < set->secondPlayerTime;
  return firstWins == IsFirstPlayer(game, user) ? "user" : "rival";
}

// Tells whether the rival has a result the user may not see yet. An unplayed rival hides nothing.
// A negative value is always hidden; a positive one is hidden only while the user has not played
// and the set does not allow seeing it.
bool CompetationController::RivalValueHidden(const SetModel& set, bool userIsFirst) {
  const float rival = userIsFirst ? set.secondPlayerTime : set.firstPlayerTime;
  const float mine = userIsFirst ? set.firstPlayerTime : set.secondPlayerTime;
  if (!Played(rival)) return false;
  if (rival < 0) return true;  // the server has not shown it to us
  return !Played(mine) && !set.canSeeRivalTime;
}

// The default stream format drops needless zeros, so 8.0 gives "8" and 12.5 gives "12.5". The word
// for seconds is added only to a nonzero value under scoring method 0; a plain 0 stays "0".
std::string CompetationController::ValueText(float value, int scoringMethod) {
  std::ostringstream out;
  out << value;
  if (value != 0 && scoringMethod == 0) out << " ثانیه";
  return out.str();
}

// Returns the user's cell first and the rival's second, whichever of them is the first player. In
// the current set, the cell of the player to move tells whose turn it is instead of giving a
// value. If the user is to move and the rival's 9 may not be seen, the pair is the turn text and
// the hidden text.
std::pair<std::string, std::string> CompetationController::GetSetScore(const GameModel& game,
                                                                       const UserModel& user, int setNumber,
                                                                       int currentSetNumber, bool userTurn) {
  const SetModel* set = SetAt(game, setNumber);
  if (set == nullptr) return {"0", "0"};
  const bool first = IsFirstPlayer(game, user);
  const float mine = first ? set->firstPlayerTime : set->secondPlayerTime;
  const float rival = first ? set->secondPlayerTime : set->firstPlayerTime;
  const bool isCurrent = setNumber == currentSetNumber;
  std::pair<std::string, std::string> cells;
  // The user's own value is clamped at 0 so that a negative marker is never printed as a result.
  cells.first = isCurrent && userTurn ? "نوبت توئه" : ValueText(std::max(mine, 0.f), set->scoringMethod);
  if (isCurrent && !userTurn)
    cells.second = "نوبت حریف";
  else if (RivalValueHidden(*set, first))
    cells.second = "پنهان شده";
  else
    cells.second = ValueText(rival, set->scoringMethod);
  return cells;
}

// ---- Screen ------------------------------------------------------------------------------

CompetationController* CompetationController::Open(engine::Node* parent, int gameId) {
  if (parent == nullptr || parent->world() == nullptr) return nullptr;
  // Set before the page is built, because OpenCompetitionPage and later refreshes take the match
  // id from here and not from an argument.
  currentGameID = gameId;
  engine::Node* page = parent->world()->Instantiate(kPrefab, parent);
  auto* c = page != nullptr ? page->GetComponent<CompetationController>() : nullptr;
  if (c == nullptr) {
    engine::LogError("the match screen could not be built");
    return nullptr;
  }
  c->OpenCompetitionPage();
  return c;
}

void CompetationController::Bind(engine::Binder& b) {
  // Binds a part only when the prefab has it, so different layouts can share this class. That is
  // why the code below checks these references for null before using them.
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("txtUserName", txtUserName);
  opt("txtRivalName", txtRivalName);
  opt("txtUserTotal", txtUserTotal);
  opt("txtRivalTotal", txtRivalTotal);
  opt("txtStatus", txtStatus);
  opt("txtCurrentSetName", txtCurrentSetName);
  opt("txtRivalTimePrice", txtRivalTimePrice);
  opt("imgCurrentSetLogo", imgCurrentSetLogo);
  opt("imgUserFlag", imgUserFlag);
  opt("imgRivalFlag", imgRivalFlag);
  opt("btnPlay", btnPlay);
  opt("btnBack", btnBack);
  opt("btnGameRules", btnGameRules);
  opt("objGameRules", objGameRules);
  opt("objMiniGameSelection", objMiniGameSelection);
  opt("objLoading", objLoading);
  opt("rivalAvatar", rivalAvatar);
}

void CompetationController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  // Only the exact text "Play2" selects the second flow; a missing or different value means Play.
  playVariant = ctx.String(j, "playVariant", "Play") == "Play2" ? Variant::Play2 : Variant::Play;
}

void CompetationController::Awake() {
  // Each set row carries its cells, marks, icon, difficulty bars and see-time button.
  for (int i = 0; i < countOfSets; ++i) {
    // Rows are found by name, "set1" for index 0 and so on. A missing row leaves its slots as they
    // are, and the drawing code has to cope with null there.
    engine::Node* row = node()->FindDescendant("set" + std::to_string(i + 1));
    if (row == nullptr) continue;
    auto part = [row](const char* n) { return row->FindDescendant(n); };
    auto text = [&part](const char* n) {
      engine::Node* p = part(n);
      return p != nullptr ? p->GetComponent<engine::Text>() : nullptr;
    };
    const auto k = static_cast<size_t>(i);
    userScoresCanvas[k] = text("userCell");
    rivalScoresCanvas[k] = text("rivalCell");
    userWinningIconsCanvas[k] = part("userWin");
    rivalWinningIconsCanvas[k] = part("rivalWin");
    setsBackCanvas[k] = row;
    setsDificulity[k] = part("dificulity");
    engine::Node* icon = part("icon");
    setIcons[k] = icon != nullptr ? icon->GetComponent<engine::Image>() : nullptr;
    seeTimeButtons[k] = part("btnSeeTime");
    userEmojisCanvas[k] = part("userEmoji");
    rivalEmojisCanvas[k] = part("rivalEmoji");
  }
  auto listen = [](engine::Node* n, std::function<void()> fn) {
    if (auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr) b->SetListener(std::move(fn));
  };
  // The variant is read at the click, not when the listener is installed, so the same button
  // serves both flows.
  listen(btnPlay, [this] { playVariant == Variant::Play2 ? Play2() : Play(); });
  listen(btnBack, [this] { GoToMenu(); });
  listen(btnGameRules, [this] { OpenGameRules(true); });
  if (objGameRules != nullptr)
    listen(objGameRules->FindDescendant("btnCloseRules"), [this] { OpenGameRules(false); });
  if (objMiniGameSelection != nullptr)
    listen(objMiniGameSelection->FindDescendant("btnCloseSelection"),
           [this] { objMiniGameSelection->SetActive(false); });

  for (engine::Node* see : seeTimeButtons) listen(see, [this] { SeeRivalTime(); });
  // The index is captured by value and counts from 0, unlike the set numbers used by the rule
  // functions.
  for (int i = 0; i < countOfSets; ++i)
    listen(setsBackCanvas[static_cast<size_t>(i)], [this, i] { OnSetClick(i); });
  emojiPiker = node()->FindDescendant("emojiPiker");
  if (engine::Node* emojis = emojiPiker != nullptr ? emojiPiker->FindDescendant("emojis") : nullptr)
    for (size_t i = 0; i < emojis->childCount(); ++i) {
      engine::Node* e = emojis->Child(i);
      // The node's name is the reaction id sent to the server, so renaming a child of "emojis" in
      // the prefab changes what is sent. The name "0" stands for taking the reaction back.
      listen(e, [this, id = e->name()] { OnEmojiClick(id); });
    }
  current = this;
  WelcomeController::competationController = this;
  // Goes through the current pointer instead of capturing this, and OnDestroy clears that pointer,
  // so a refresh asked for after the page is gone does nothing.
  WelcomeController::refreshCompetation = [] {
    if (current != nullptr) current->Refresh();
  };
  if (txtRivalTimePrice != nullptr) txtRivalTimePrice->SetText(std::to_string(Data().config.costRivalTime));
}

void CompetationController::OnEnable() {
  WelcomeController::currentScene = "competition";
}

void CompetationController::OnDestroy() {
  // A page that is destroyed after a newer one has registered itself must not wipe the newer one's
  // entries, hence the check.
  if (current == this) {
    current = nullptr;
    WelcomeController::competationController = nullptr;
    WelcomeController::refreshCompetation = nullptr;
    WelcomeController::currentScene = "unknown";
  }
}

void CompetationController::ShowLoading(bool show) {
  if (objLoading != nullptr) objLoading->SetActive(show);
}

// MarkWinner only switches marks on and leaves an undecided row alone, so the marks and colours of
// an earlier reply have to be cleared before the next one is drawn.
void CompetationController::ResetSetMarks() {
  for (int i = 0; i < countOfSets; ++i) {
    const auto k = static_cast<size_t>(i);
    if (userWinningIconsCanvas[k] != nullptr) userWinningIconsCanvas[k]->SetActive(false);
    if (rivalWinningIconsCanvas[k] != nullptr) rivalWinningIconsCanvas[k]->SetActive(false);
    PaintText(userScoresCanvas[k], Color::White(), false);
    PaintText(rivalScoresCanvas[k], Color::White(), false);
  }
  if (imgCurrentSetLogo != nullptr) imgCurrentSetLogo->node()->SetActive(false);
  if (txtCurrentSetName != nullptr) txtCurrentSetName->SetText("");
}

// Fetches the match named by currentGameID and draws it when the reply arrives; until then the
// loading object covers the wait.
void CompetationController::OpenCompetitionPage() {
  ResetSetMarks();
  node()->SetActive(true);
  ShowLoading(true);
  WebServiceController<GameModel> ws;
  ws.Request(
      node(), "/competition/game-handler/?action=get_game_details&game_id=" + std::to_string(currentGameID),
      "GET", true,
      [this](long long, GameModel reply) {
        // The order matters: RenderDetails reads the stored match, and ShowTutorials reads the
        // isUserTurn that RenderDetails works out.
        game = std::move(reply);
        RenderDetails();
        ShowTutorials();
        ShowLoading(false);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On GetGameDetails: " + error);
        // The canvas is looked up from this page's node, so the message has to be shown before
        // GoToMenu destroys the page.
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
        GoToMenu();
      });
}

void CompetationController::Refresh() {
  // A reload during ShowNewScoreAnimation would rewrite the cells it is moving, so the request is
  // dropped, not queued.
  if (!canRefresh) return;
  ShowLoading(false);
  OpenCompetitionPage();
}

// Paints the three bars of a row by level: "0" lights one green bar and dims two, "1" lights two
// yellow bars and dims one, "2" lights all three red. Any other text hides the group, while an
// empty one leaves it untouched.
void CompetationController::setDificulityLines(const std::string& difficultyLevel, int index) {
  if (index < 0 || index >= countOfSets) return;
  engine::Node* group = setsDificulity[static_cast<size_t>(index)];
  if (group == nullptr || difficultyLevel.empty()) return;
  auto paint = [group](size_t i, Color c) {
    engine::Node* bar = group->Child(i);
    if (auto* img = bar != nullptr ? bar->GetComponent<engine::Image>() : nullptr) img->color = c;
  };
  if (difficultyLevel == "0") {
    group->SetActive(true);
    paint(0, Color::FromBytes(0, 255, 0));
    paint(1, Color::FromBytes(0, 209, 0, 125));
    paint(2, Color::FromBytes(0, 209, 0, 125));
  } else if (difficultyLevel == "1") {
    group->SetActive(true);
    paint(0, Color::FromBytes(255, 209, 61));
    paint(1, Color::FromBytes(255, 209, 61));
    paint(2, Color::FromBytes(255, 209, 61, 125));
  } else if (difficultyLevel == "2") {
    group->SetActive(true);
    for (size_t i = 0; i < 3; ++i) paint(i, Color::FromBytes(255, 0, 0));
  } else {
    group->SetActive(false);
  }
}

// The index counts from 0 and must lie within the set rows, as it is not checked here. The winner
// gets the mark and bold green text, the loser light red; a draw gives both a mark and yellow
// text. For "unknown" nothing changes.
void CompetationController::MarkWinner(int index, const std::string& winner) {
  const auto k = static_cast<size_t>(index);
  engine::Text* mine = userScoresCanvas[k];
  engine::Text* theirs = rivalScoresCanvas[k];
  auto show = [](engine::Node* n, bool on) {
    if (n != nullptr) n->SetActive(on);
  };
  if (winner == "user") {
    show(userWinningIconsCanvas[k], true);
    PaintText(mine, Color::FromBytes(0, 255, 0), true);
    PaintText(theirs, Color::FromBytes(255, 100, 100), false);
  } else if (winner == "rival") {
    show(rivalWinningIconsCanvas[k], true);
    PaintText(theirs, Color::FromBytes(0, 255, 0), true);
    PaintText(mine, Color::FromBytes(255, 100, 100), false);
  } else if (winner == "draws") {
    show(userWinningIconsCanvas[k], true);
    show(rivalWinningIconsCanvas[k], true);
    PaintText(mine, Color::FromBytes(255, 235, 4), false);
    PaintText(theirs, Color::FromBytes(255, 235, 4), false);
  }
}

// Redraws the whole page from the stored match, then starts the score animation. It also updates
// the saved lists of unfinished and unstarted sets, so it does more than paint: a set's change is
// announced in one render and gone in the next.
void CompetationController::RenderDetails() {
  if (!game) return;
  const GameModel& g = *game;
  const UserModel& user = Data().user;
  if (txtUserName != nullptr) txtUserName->SetText(GetUsername(g, user, true) + " <size=25>(ﺎﻤﺷ)</size>");
  if (txtRivalName != nullptr) txtRivalName->SetText(GetUsername(g, user, false));
  if (txtUserTotal != nullptr) txtUserTotal->SetText(GetTotalScore(g, user, true));
  if (txtRivalTotal != nullptr) txtRivalTotal->SetText(GetTotalScore(g, user, false));

  // Ends as the index of the last set with a brain type from 1 to 4, or -1 when no set has one.
  // With types 2, 3, 0 it becomes 1, and the header below then shows the second set's mini-game.
  lastSetIndex = -1;
  for (int i = 0; i < countOfSets && i < static_cast<int>(g.sets.size()); ++i) {
    const SetModel& s = g.sets[static_cast<size_t>(i)];
    engine::Image* icon = setIcons[static_cast<size_t>(i)];
    if (s.brainType >= 1 && s.brainType <= 4) {
      auto* mg = Helpers::Helper::FindMiniGameByBrainAndMiniGameType(s.brainType, s.miniGameType);
      if (icon != nullptr) {
        icon->node()->SetActive(true);
        icon->SetSprite(GameCardController::IconPath(mg != nullptr ? mg->name : std::string{}));
      }
      lastSetIndex = i;
    } else if (icon != nullptr) {
      icon->node()->SetActive(false);
    }
  }
  // Rows after the last chosen set are not painted, since no mini-game has been picked for them
  // yet.
  for (int i = 0; i <= lastSetIndex; ++i)
    setDificulityLines(g.sets[static_cast<size_t>(i)].difficultyLevel, i);

  DrawReactions();

  if (lastSetIndex >= 0 && imgCurrentSetLogo != nullptr) {
    const SetModel& s = g.sets[static_cast<size_t>(lastSetIndex)];
    auto* mg = Helpers::Helper::FindMiniGameByBrainAndMiniGameType(s.brainType, s.miniGameType);
    imgCurrentSetLogo->node()->SetActive(true);
    imgCurrentSetLogo->SetSprite(GameCardController::IconPath(mg != nullptr ? mg->name : std::string{}));
    if (txtCurrentSetName != nullptr)
      txtCurrentSetName->SetText(mg != nullptr ? mg->persianName : std::string{});
  }

  const std::string status = Helpers::GameHelper::GetGameStatus(g, user);
  isUserTurn = IsUserTurn(g, user);
  // Set back to the normal size first, because the two-line waiting text below shrinks it and the
  // label is reused on each refresh.
  if (txtStatus != nullptr) txtStatus->style.fontSize = 48;
  if (isUserTurn) {
    if (txtStatus != nullptr) txtStatus->SetText(kYourTurn);
    // Needs the turn to be known; Play and Play2 later read this flag to decide between offering a
    // choice and starting at once.
    isUserStarter = IsUserStarter(g, user);
  } else {
    isUserStarter = false;
    if (txtStatus != nullptr) {
      if (status == "waiting_for_acceptance") {
        txtStatus->SetText(kWaitingAcceptance);
        txtStatus->style.fontSize = 40;
      } else {
        txtStatus->SetText(kRivalTurn);
      }
    }
  }

  const int currentSetNumber = GetCurrentSetInfo(g).setNumber;
  auto& local = Data().localData;
  // Both start at -1, meaning nothing new to animate. If several sets changed since the last
  // visit, the last one found is kept.
  newlyFinishedSet = newlyStartedSet = -1;
  newlyFinishedWinner.clear();
  for (int i = 0; i < countOfSets && i < static_cast<int>(g.sets.size()); ++i) {
    const SetModel& s = g.sets[static_cast<size_t>(i)];
    _scoringMethod = s.scoringMethod;
    auto [mine, theirs] = GetSetScore(g, user, i + 1, currentSetNumber, isUserTurn);
    // The button depends on the exact hidden text that GetSetScore returns, so the two literals
    // have to change together.
    if (engine::Node* see = seeTimeButtons[static_cast<size_t>(i)])
      see->SetActive(!g.isFinished && theirs == "پنهان شده" && user.level >= Data().config.rivalTimeLevel);
    // A hidden rival value still counts as played, so the waiting player sees the set start.
    const bool firstPlayed = Played(s.firstPlayerTime), secondPlayed = Played(s.secondPlayerTime);
    // The finished case is tested first and clears both lists. If set 42 is in both and both
    // players have played, it is animated as finished once and not reported as started on the next
    // refresh.
    if (firstPlayed && secondPlayed && Contains(local.notFinishedSets, s.id)) {
      Remove(local.notFinishedSets, s.id);
      Remove(local.notStartedSets, s.id);
      Save();
      newlyFinishedSet = i;
    } else if ((firstPlayed || secondPlayed) && Contains(local.notStartedSets, s.id)) {
      Remove(local.notStartedSets, s.id);
      Save();
      newlyStartedSet = i;
    }
    if (auto* t = userScoresCanvas[static_cast<size_t>(i)]) t->SetText(mine);
    if (auto* t = rivalScoresCanvas[static_cast<size_t>(i)]) t->SetText(theirs);
    const std::string winner = GetSetWinner(user, g, i + 1);
    MarkWinner(i, winner);
    if (newlyFinishedSet == i) newlyFinishedWinner = winner;
  }

  // Comes after the turn text was written, so that the result replaces it in the status label.
  if (g.isFinished) ShowFinish();
  NoteRivalFound();
  // Started even when nothing is new, because the end of the sequence is also what allows
  // refreshing again and offers the finish dialog.
  world()->StartSequence(node(),
                         ShowNewScoreAnimation(newlyFinishedSet, newlyStartedSet, newlyFinishedWinner,
                                               std::stoi(GetTotalScore(g, user, true)),
                                               std::stoi(GetTotalScore(g, user, false))),
                         "set animation");
}

namespace {
// Follows the music setting: with music off these effects are silent as well.
void PlayEffect(const std::string& clip, float volume) {
  if (AudioController::IsMusicOn()) engine::GetAudioDevice().PlayEffect(clip, volume);
}
}  // namespace

// Plays the change in two parts: f is the set that was just finished and s the one just started,
// both counted from 0, with -1 for none. The winner is taken by value because the body goes on
// running after the caller has returned. With only f given, the stars start after 2 seconds and
// the sequence ends after 3; with only s it ends after half a second.
engine::Sequence CompetationController::ShowNewScoreAnimation(int f, int s, std::string winner, int userTotal,
                                                              int rivalTotal) {
  canRefresh = false;
  const bool userIsFirst = game && IsFirstPlayer(*game, Data().user);
  auto& tw = world()->tweens();
  auto cell = [this](bool user, int i) -> engine::Node* {
    // Out-of-range indexes give null, so callers may ask for the set after the last one.
    if (i < 0 || i >= countOfSets) return nullptr;
    engine::Text* t =
        user ? userScoresCanvas[static_cast<size_t>(i)] : rivalScoresCanvas[static_cast<size_t>(i)];
    return t != nullptr ? t->node() : nullptr;
  };
  auto show = [](engine::Node* n, bool on) {
    if (n != nullptr) n->SetActive(on);
  };
  // The starter of set s; the finisher of set f played it second and starts the next one.
  const bool userStarts = s >= 0 && FirstPlayerStarts(s + 1) == userIsFirst;
  if (s >= 0) {
    show(cell(true, s), false);
    show(cell(false, s), false);
  }
  if (f >= 0) {
    // Holds the back action off while the end of a finished match is played; it is released near
    // the end of this sequence and in GoToMenu.
    if (game && game->isFinished) BackController::fullyDisableBack = true;
    const bool userFinished = FirstPlayerStarts(f + 1) != userIsFirst;
    // The server's total already includes the new star, so the label steps back by one and
    // AnimateStar adds it again. A user win at 3 to 1 first shows 2 to 1, then 3 to 1; a draw
    // lowers both.
    if (txtUserTotal != nullptr && winner != "rival") txtUserTotal->SetText(std::to_string(userTotal - 1));
    if (txtRivalTotal != nullptr && winner != "user") txtRivalTotal->SetText(std::to_string(rivalTotal - 1));
    engine::Node* finished = cell(userFinished, f);
    // The finisher starts the following set, so that player's next cell is hidden too and does not
    // give the turn away before the result is shown.
    engine::Node* next = f <= 2 ? cell(userFinished, f + 1) : nullptr;
    show(finished, false);
    show(next, false);
    show(userWinningIconsCanvas[static_cast<size_t>(f)], false);
    show(rivalWinningIconsCanvas[static_cast<size_t>(f)], false);
    co_await engine::Wait(1);
    if (finished != nullptr) {
      show(finished, true);
      // The cell is made transparent and enlarged before the tweens start, so it fades in while
      // dropping from ten times its size to normal.
      if (auto* t = finished->GetComponent<engine::Text>()) t->style.color.a = 0;
      finished->rect.scale = {10, 10};
      tw.Scale(finished, {1, 1}, 1).SetEase(engine::Ease::OutBounce);
      tw.Fade(finished, 1, 0.5f);
    }
    co_await engine::Wait(1);
    if (winner != "rival") world()->StartSequence(node(), AnimateStar(true, f), "user star");
    if (winner != "user") world()->StartSequence(node(), AnimateStar(false, f), "rival star");
    co_await engine::Wait(0.5);
    // When a set was also started, the block below brings the cells back; only without one does
    // the hidden next cell need showing here.
    if (s < 0) show(next, true);
  }
  if (s >= 0) {
    co_await engine::Wait(0.5);
    engine::Node* starter = cell(userStarts, s);
    show(starter, true);
    show(cell(!userStarts, s), true);
    if (starter != nullptr) {
      if (auto* t = starter->GetComponent<engine::Text>()) t->style.color.a = 0;
      starter->rect.scale = {2, 2};
      tw.Scale(starter, {1, 1}, 1).SetEase(engine::Ease::OutSine);
      tw.Fade(starter, 1, 0.5f);
    }
  }
  // The stars end 0.75 s after they start.
  if (f >= 0) co_await engine::Wait(0.5);
  // Released after the last wait, so neither a refresh nor the back action cuts in earlier. The
  // finish dialog comes last so that it does not cover the stars.
  BackController::fullyDisableBack = false;
  canRefresh = true;
  OfferFinishDialog();
}

// Drops one winner's mark onto the row and raises that side's total by one. It relies on
// ShowNewScoreAnimation having lowered the label first, since it counts up from the text on
// screen. f must be a valid row index.
engine::Sequence CompetationController::AnimateStar(bool isUser, int f) {
  engine::Node* mark = isUser ? userWinningIconsCanvas[static_cast<size_t>(f)]
                              : rivalWinningIconsCanvas[static_cast<size_t>(f)];
  engine::Text* total = isUser ? txtUserTotal : txtRivalTotal;
  auto& tw = world()->tweens();
  PlayEffect(audGetStar, 0.5f);
  if (mark != nullptr) {
    mark->SetActive(true);
    if (auto* img = mark->GetComponent<engine::Image>()) img->color.a = 0;
    mark->rect.scale = {3, 3};
    tw.Scale(mark, {1, 1}, 1).SetEase(engine::Ease::OutBounce);
    tw.Fade(mark, 1, 0.5f);
  }
  co_await engine::Wait(0.5);
  PlayEffect(audIncreaseScore, 0.5f);
  engine::Node* holder = total != nullptr ? total->node()->parent() : nullptr;
  if (holder != nullptr) tw.Scale(holder, {2, 2}, 0.25f);
  co_await engine::Wait(0.25);
  if (total != nullptr) {
    // Text that is not a number counts as 0, so the label then shows 1 and the sequence goes on.
    int shown = 0;
    try {
      shown = std::stoi(total->text());
    } catch (...) {
    }
    total->SetText(std::to_string(shown + 1));
  }
  // The second tween begins when the first has had its 0.25 seconds, which makes the score swell
  // and shrink around the change of number.
  if (holder != nullptr) tw.Scale(holder, {1, 1}, 0.25f);
}

// Needs a stored match, which RenderDetails guarantees by calling it from a match that is
// finished. Each named status gives one side the victory flag and the other the losing flag; any
// other status is shown as a draw.
void CompetationController::ShowFinish() {
  const std::string status = Helpers::GameHelper::GetGameStatus(*game, Data().user);
  auto flag = [](engine::Image* img, const std::string& sprite) {
    if (img == nullptr) return;
    img->node()->SetActive(true);
    img->color = Color::White();
    img->SetSprite(sprite);
  };
  std::string text;
  if (status == "rival_win_by_time") {
    flag(imgRivalFlag, sprVictoryFlag);
    flag(imgUserFlag, sprLosingFlag);
    text = "ﺪﯿﺘﺧﺎﺑ ﺎﻤﺷ\nﺪﺷ ﻡﺎﻤﺗ ﺎﻤﺷ ﺖﻠﻬﻣ";
  } else if (status == "user_win_by_time") {
    flag(imgUserFlag, sprVictoryFlag);
    flag(imgRivalFlag, sprLosingFlag);
    text = "ﺪﯾﺩﺮﺑ ﺎﻤﺷ\nﺪﺷ ﻡﺎﻤﺗ ﻒﯾﺮﺣ ﺖﻠﻬﻣ";
  } else if (status == "user_win_by_score") {
    flag(imgUserFlag, sprVictoryFlag);
    flag(imgRivalFlag, sprLosingFlag);
    text = "ﺪﯾﺩﺮﺑ ﺎﻤﺷ";
  } else if (status == "rival_win_by_score") {
    flag(imgRivalFlag, sprVictoryFlag);
    flag(imgUserFlag, sprLosingFlag);
    text = "ﺪﯿﺘﺧﺎﺑ ﺎﻤﺷ";
  } else {
    flag(imgUserFlag, sprDrawsFlag);
    flag(imgRivalFlag, sprDrawsFlag);
    text = "!ﯼﻭﺎﺴﺗ";
  }
  if (txtStatus != nullptr) txtStatus->SetText(text);
}

void CompetationController::OfferFinishDialog() {
  // The dialog controller has the last word on whether this match still deserves a dialog, because
  // this runs after every completed animation, refreshes included.
  if (!game || !game->isFinished || !FinishDialogController::checkCanShowFinishDialog(*game)) return;
  // Created once and kept, so later offers on this page reuse the same dialog.
  if (finishDialog == nullptr) finishDialog = FinishDialogController::Create(node());
  if (finishDialog != nullptr) finishDialog->Show(*game, nullptr);
}

// Counts the start of a match when its rival first appears. The match id waits in
// withoutRivalGames until the second player has a name, then is removed and saved, so later
// renders do not report it again. The stored match must be set.
void CompetationController::NoteRivalFound() {
  auto& waiting = Data().localData.withoutRivalGames;
  if (!Contains(waiting, game->id) || game->secondPlayer.empty()) return;
  Remove(waiting, game->id);
  Save();
  GameAnalytics::Design(game->isBot ? "GameStart:WithBot" : "GameStart:WithHuman");
  if (GameAnalytics::service != nullptr)
    GameAnalytics::service->DesignEvent(game->isBot ? "GameVsBot" : "GameVsHuman", 1);
}

// Picks the next tutorial from what the user has already seen, the turn and the level. The first
// matching branch of the chain wins, so at most one of those is asked for per call; the one for
// the rival's page is tested on its own.
void CompetationController::ShowTutorials() {
  TutorialController* tc = Tutorials(node());
  if (tc == nullptr || !game) return;
  auto& info = Data().information;
  const auto& user = Data().user;
  const bool tutorialNew = Data().remoteConfigs.tutorialType == "new";
  // The flagged pointer leads into the stored information record and is written when the tutorial
  // calls back, so that record has to stay in place until then. The key is listed as active first,
  // which makes a second call before the callback do nothing.
  auto show = [this, tc](engine::Node* target, const std::string& key, float delay, bool* flagged,
                         Function extra = nullptr) {
    if (target == nullptr || TutorialActive(key)) return;
    TutorialController::activeTutorials.push_back(key);
    tc->ShowTutorial(
        Ui::FindCanvas(node()), target, TutorialController::Type::ForceClick, key, nullptr, true, delay,
        [key, flagged, extra] {
          *flagged = true;
          Save();
          ForgetTutorial(key);
          if (extra) extra();
        },
        0.7f);
  };
  // With the "new" tutorial type a level 1 user is shown this again even after startSet was
  // recorded.
  if ((!info.startSet || (tutorialNew && user.level == 1)) && isUserTurn && !game->isFinished) {
    show(btnPlay, "start_set", 3, &info.startSet);
  } else if (!info.startSecSet && !tutorialNew && isUserTurn && !game->isFinished) {
    show(btnPlay, "start_sec_set", 3, &info.startSecSet);
  } else if (info.startSet && (tutorialNew || info.startSecSet) && !info.howToFinishGame && !isUserTurn) {
    // The back action is held off while the tutorial points at the back button. Its callback
    // releases it, and so does GoToMenu.
    BackController::disableBack = true;
    show(btnBack, "how_to_finish_game", 1, &info.howToFinishGame,
         [] { BackController::disableBack = false; });
  } else if (!info.gameRules && user.level >= 2) {
    show(btnGameRules, "game_rules", 0, &info.gameRules);
  }
  if (game->currentSet == 3 && Data().localData.numberOfPlayedGames > 2 && !info.rivalPersonalPage)
    show(rivalAvatar, "rival_personal_page", 0, &info.rivalPersonalPage);
}

// Shows the reason and returns false when the user cannot play now. A finished match is checked
// before the turn, so its players are not told to wait for a rival. With no match loaded it
// refuses without a message.
bool CompetationController::CheckTurnBeforePlay() {
  if (!game) return false;
  engine::Node* canvas = Ui::FindCanvas(node());
  if (game->isFinished) {
    MessageController::ShowAlertDialog(canvas, "پایان", "بازی تمام شده.", kOkButton, nullptr);
    return false;
  }
  if (!isUserTurn) {
    const bool waiting = Helpers::GameHelper::GetGameStatus(*game, Data().user) == "waiting_for_acceptance";
    std::string text = waiting ? "باید صبر کنی تا حریفت درخواست بازی دوستانه از طرف تو رو بپذیره."
                               : "باید صبر کنی تا نوبتشو بازی کنه.";
    text += "\nمیتونی تو این مدت بازی جدید شروع کنی.";
    MessageController::ShowAlertDialog(canvas, "نوبت حریف", text, kOkButton, nullptr);
    return false;
  }
  return true;
}

void CompetationController::Play() {
  if (!CheckTurnBeforePlay()) return;
  if (!isUserStarter) {
    // The mini-game of this set is already chosen, so id 0 is passed, which leaves mini_game_id
    // out of the request, and the start counts as free.
    startMiniGame(0, true, Models::ChooseMinigameModel{});
    return;
  }
  ShowLoading(true);
  WebServiceController<Models::ChooseMinigameModel> ws;
  ws.Request(
      node(), "/competition/choose/?game_id=" + std::to_string(game->id), "GET", true,
      [this](long long, Models::ChooseMinigameModel reply) {
        // Only the user who starts a set gets here; the reply lists the free and the paid
        // mini-games, and the match starts when a card is tapped.
        ShowMiniGameSelection(reply);
        ShowLoading(false);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On Play: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
      });
}

// The flow with server-made suggestions: the same turn check as Play, but the choice is requested
// in several steps and drawn by ShowMiniGameSelection2.
void CompetationController::Play2() {
  if (!CheckTurnBeforePlay()) return;
  if (!isUserStarter) {
    StartMiniGame2(0);
    return;
  }
  ShowLoading(true);
  WebServiceController<Models::ChooseMiniGameModel2> ws;
  ws.Request(
      node(),
      "/competition/choose/?method=random_multistage&game_id=" + std::to_string(game->id) +
          "&mini_games_order=" + Data().remoteConfigs.miniGamesOrder,
      "GET", true,
      [this](long long, Models::ChooseMiniGameModel2 reply) {
        ShowLoading(false);
        ShowMiniGameSelection2(reply);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On Play2: " + error);
        ShowLoading(false);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
      });
}

// Replaces the cards in a group, three to a row: seven games open rows at indexes 0, 3 and 6. An
// empty list just clears the group, which ShowMiniGameSelection2 uses to empty the paid section.
void CompetationController::FillCards(engine::Node* group,
                                      const std::vector<Models::MiniGameTypeModel>& games, bool paid,
                                      const Models::ChooseMinigameModel& chooseModel) {
  if (group == nullptr) return;
  for (size_t i = 0; i < group->childCount(); ++i) group->Child(i)->Destroy();
  engine::Node* row = nullptr;
  for (size_t i = 0; i < games.size(); ++i) {
    if (i % 3 == 0) row = world()->Instantiate(kRowPrefab, group);
    if (row == nullptr) return;
    engine::Node* holder = row->FindDescendant("mingames_row");
    engine::Node* card = world()->Instantiate(kItemPrefab, holder != nullptr ? holder : row);
    if (card == nullptr) return;
    const Models::MiniGameTypeModel& mg = games[i];
    card->SetName("minigame_" + mg.name);
    Ui::SetText(card->FindDescendant("title"), mg.persianTitle.empty() ? mg.persianName : mg.persianTitle);
    if (auto* icon = card->FindDescendant("icon"))
      if (auto* img = icon->GetComponent<engine::Image>())
        img->SetSprite(GameCardController::IconPath(mg.name));
    if (engine::Node* coin = card->FindDescendant("coin")) coin->SetActive(paid);
    if (paid) Ui::SetText(card->FindDescendant("coin_amount"), std::to_string(Data().config.changeOfferGame));
    // The listener copies the id and the whole choice model, because the reply they come from is
    // gone by the time a card is tapped.
    if (auto* b = card->GetComponent<engine::Button>())
      b->SetListener([this, id = mg.id, paid, chooseModel] { startMiniGame(id, !paid, chooseModel); });
  }
}

void CompetationController::ShowMiniGameSelection(const Models::ChooseMinigameModel& chooseModel) {
  auto& info = Data().information;
  if (!info.chooseMiniGame) {
    if (TutorialController* tc = Tutorials(node())) {
      tc->ShowTutorial(Ui::FindCanvas(node()), nullptr, TutorialController::Type::NoClick, "choose_mini_game",
                       nullptr, true, 0, nullptr, 0.7f);
    }
    // Recorded as seen right away, without waiting for the tutorial to end, and also when the
    // scene has no tutorial controller.
    info.chooseMiniGame = true;
    Save();
  }
  if (objMiniGameSelection == nullptr) return;
  objMiniGameSelection->SetActive(true);
  // ShowMiniGameSelection2 uses the same panel with the titles off and the change buttons on, so
  // each method sets all of these parts and does not count on the state the other left.
  if (engine::Node* two = objMiniGameSelection->FindDescendant("available_minigames_title"))
    two->SetActive(!chooseModel.avalibleGames.empty());
  if (engine::Node* one = objMiniGameSelection->FindDescendant("free_title")) one->SetActive(true);
  if (engine::Node* change = objMiniGameSelection->FindDescendant("changeMinigameBtns"))
    change->SetActive(false);
  FillCards(objMiniGameSelection->FindDescendant("free_minigames"), chooseModel.freeGames, false,
            chooseModel);
  FillCards(objMiniGameSelection->FindDescendant("available_minigames"), chooseModel.avalibleGames, true,
            chooseModel);
}

// Draws one step of suggestions and the buttons for swapping them. It is called for the first
// reply and again after each change, and stores the reply's step for the next price lookup.
void CompetationController::ShowMiniGameSelection2(const Models::ChooseMiniGameModel2& chooseModel) {
  currentSuggestionStep = chooseModel.currentStep;
  if (objMiniGameSelection == nullptr) return;
  if (engine::Node* change = objMiniGameSelection->FindDescendant("changeMinigameBtns")) {
    const auto& prices = Data().config.costOfChangingMiniGameSuggestion;
    const auto step = static_cast<size_t>(std::max(0, currentSuggestionStep));
    // The price list also limits the number of changes. With prices 50 and 100, step 1 offers a
    // change for 100, and step 2 offers none because no price is left. This check also keeps
    // prices[step] below within the list.
    const bool offer = chooseModel.canChange && Data().user.level > 1 && step < prices.size();
    change->SetActive(offer);
    engine::Node* coin = change->FindDescendant("btnChangeSuggestionWithCoin");
    engine::Node* video = change->FindDescendant("btnChangeSuggestionWithVideo");
    if (coin != nullptr) {
      coin->SetActive(offer);
      if (offer) Ui::SetText(coin->Child(0), std::to_string(prices[step]));
      if (auto* b = coin->GetComponent<engine::Button>())
        b->SetListener([this] { ChangeMiniGameSuggestions("coin"); });
    }
    if (video != nullptr) {
      // Watching a video is offered for the first change only; later ones cost coins.
      video->SetActive(offer && currentSuggestionStep == 0);
      if (auto* b = video->GetComponent<engine::Button>())
        b->SetListener([this] { ShowVideoForChangingSuggestions(); });
    }
  }
  objMiniGameSelection->SetActive(true);
  if (engine::Node* two = objMiniGameSelection->FindDescendant("available_minigames_title"))
    two->SetActive(false);
  if (engine::Node* one = objMiniGameSelection->FindDescendant("free_title")) one->SetActive(false);
  FillCards(objMiniGameSelection->FindDescendant("available_minigames"), {}, true, {});
  engine::Node* group = objMiniGameSelection->FindDescendant("free_minigames");
  if (group == nullptr) return;
  for (size_t i = 0; i < group->childCount(); ++i) group->Child(i)->Destroy();
  engine::Node* row = nullptr;
  for (size_t i = 0; i < chooseModel.miniGames.size(); ++i) {
    if (i % 3 == 0) row = world()->Instantiate(kRowPrefab, group);
    if (row == nullptr) return;
    engine::Node* holder = row->FindDescendant("mingames_row");
    engine::Node* card = world()->Instantiate(kCardPrefab, holder != nullptr ? holder : row);
    auto* view = card != nullptr ? card->GetComponent<GameCardController>() : nullptr;
    if (view == nullptr) return;
    // Copied so that the card can be marked as unlocked without touching the reply, which is
    // const.
    Models::MiniGameTypeModel mg = chooseModel.miniGames[i];
    mg.isUnlocked = true;
    card->SetName("minigame_" + mg.name);
    view->setCardProperties(
        mg, [this, id = mg.id] { StartMiniGame2(id); }, nullptr, true);
    card->rect.scale = {0.6f, 0.6f};
    world()->tweens().Scale(card, {0.8f, 0.8f}, 0.8f).SetEase(engine::Ease::OutBack);
  }
}

// Asks the server to start the current set and goes to the game when it agrees. An id of 0 means
// no choice is sent. A paid pick is checked against the local balance first, which saves a request
// that would be refused; the server still decides, since the local balance may be out of date.
void CompetationController::startMiniGame(int minigameID, bool isFreeGame,
                                          const Models::ChooseMinigameModel& chooseModel) {
  auto& data = Data();
  const int price = data.config.changeOfferGame;
  if (!isFreeGame && data.user.coin < price) {
    MessageController::ShowNotEnoughCoin("SelectMiniGameType:NonFree:NotEnoughCoin");
    return;
  }
  ShowLoading(true);
  WebServiceController<SetModel> ws;
  ws.data.AddField("game_id", std::to_string(game->id));
  if (minigameID != 0) ws.data.AddField("mini_game_id", std::to_string(minigameID));
  // Used only in the spending event, where it shows which free game was passed over; "0" stands
  // for no free list.
  const std::string firstFree =
      chooseModel.freeGames.empty() ? "0" : std::to_string(chooseModel.freeGames[0].id);
  ws.Request(
      node(), "/competition/start/", "PUT", true,
      [this, isFreeGame, price, firstFree, minigameID](long long code, SetModel reply) {
        // Code 202 is the server's answer for too few coins. The bar takes over the balance from
        // the reply, as the local one was evidently too high.
        if (code == 202) {
          if (TopBarController* bar = TopBar(node())) bar->UpdateCoin(reply.coin);
          MessageController::ShowNotEnoughCoin("SelectMiniGameType:NonFree:NotEnoughCoin");
          ShowLoading(false);
          return;
        }
        if (code != 200) return;
        Data().user.coin = reply.coin;
        Save();
        if (isFreeGame) {
          GameAnalytics::Design("SelectMiniGameType:Free:Selected");
        } else {
          // The server has taken the price: the bar shows it and reports the spending. With no
          // bar on screen the balance above already holds what the server charged.
          if (TopBarController* bar = TopBar(node())) {
            // The bar subtracts the price itself, so it is added back first. With 500 coins and a
            // price of 100 the reply says 400; this makes it 500 again and the bar brings it down
            // to 400 on screen.
            Data().user.coin += price;
            world()->StartSequence(
                node(),
                bar->ChangeUserCSX(-price, 0, 0, "ChangeOfferGame",
                                   firstFree + " " + std::to_string(minigameID), nullptr, nullptr, 0),
                "pay for the chosen mini-game");
          }
          GameAnalytics::Design("SelectMiniGameType:NonFree:Selected");
        }
        if (objMiniGameSelection != nullptr) objMiniGameSelection->SetActive(false);
        goToGame(reply);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On Select mini game type: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
      });
}

// The start for the suggestion flow. It takes no price, because in that flow coins are spent on
// changing the suggestions and not on picking one.
void CompetationController::StartMiniGame2(int minigameID) {
  ShowLoading(true);
  WebServiceController<SetModel> ws;
  ws.data.AddField("method", "random_multistage");
  ws.data.AddField("game_id", std::to_string(game->id));
  if (minigameID != 0) ws.data.AddField("mini_game_id", std::to_string(minigameID));
  ws.Request(
      node(), "/competition/start/", "PUT", true,
      [this](long long, SetModel reply) {
        if (objMiniGameSelection != nullptr) objMiniGameSelection->SetActive(false);
        // Cleared before goToGame copies the set into PlaySettings, whatever value the server
        // sent.
        reply.firstQuestionID = 0;
        goToGame(reply);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On Select mini game type: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
      });
}

// Hands the set over to the game scene through the PlaySettings statics. They are all filled
// before the scene is asked for, so a new setting has to be written above the load as well.
void CompetationController::goToGame(const SetModel& set) {
  ForgetTutorial("change_mini_game");
  canRefresh = true;
  PlaySettings::CanUseHelpWrongTime = set.CanUseHelpWrongTime;
  PlaySettings::CanUseHelpFreezeTime = set.CanUseHelpFreezeTime;
  PlaySettings::currentSet = set;
  PlaySettings::setID = set.id;
  PlaySettings::difficultyLevel = ParseDifficulty(set.difficultyLevel);
  // The same reading as in GetSetWinner: 1 counts questions, any other value is scored by time.
  PlaySettings::scoringMethod =
      set.scoringMethod == 1 ? PlayEnums::ScoringMethod::QuestionCount : PlayEnums::ScoringMethod::Time;
  PlaySettings::answeringTime = set.answeringTime;
  PlaySettings::game = game;
  PlaySettings::questionMode = PlayEnums::QuestionMode::Competition;
  auto* mg = Helpers::Helper::FindMiniGameByBrainAndMiniGameType(set.brainType, set.miniGameType);
  // A type that is not in the list leaves an empty model, so settings of an earlier game are not
  // carried over.
  PlaySettings::miniGameTypeModel = mg != nullptr ? *mg : Models::MiniGameTypeModel{};
  world()->LoadSceneAsync("game");
}

void CompetationController::GoToMenu() {
  // The user may leave while an animation or a tutorial still holds these flags, and the code that
  // would release them may no longer run, so they are reset here.
  canRefresh = true;
  WelcomeController::currentScene = "menu";
  BackController::disableBack = false;
  BackController::fullyDisableBack = false;
  node()->Destroy();
  // The list behind shows what changed while the match was open.
  if (WelcomeController::reloadUserGames) WelcomeController::reloadUserGames();
}

namespace {
engine::Node* SlotPicture(engine::Node* slot) {
  return slot != nullptr ? slot->FindChild("picture") : nullptr;
}
// A slot shows either a still picture or an animated child named "mark"; both are taken away here,
// and a missing slot is ignored.
void ClearSlot(engine::Node* slot) {
  if (slot == nullptr) return;
  if (engine::Node* mark = slot->FindChild("mark")) mark->Destroy();
  if (engine::Node* pic = SlotPicture(slot)) pic->SetActive(false);
}
void ShowStill(engine::Node* slot, const std::string& id) {
  engine::Node* pic = SlotPicture(slot);
  if (pic == nullptr) return;
  pic->SetActive(true);
  if (auto* img = pic->GetComponent<engine::Image>())
    img->SetSprite(CompetationController::kEmojiSprites + id);
}
// The animated mark replaces the still picture of the latest reaction.
void ShowMark(engine::World& world, engine::Node* slot, const std::string& id) {
  if (slot == nullptr) return;
  if (engine::Node* old = slot->FindChild("mark")) old->Destroy();
  engine::Node* mark = world.Instantiate(CompetationController::kEmojiPrefabs + id, slot);
  // If the animated prefab cannot be made, the still picture stays visible as the fallback.
  if (mark == nullptr) return;
  // The fixed name is what lets ClearSlot and the next ShowMark find this node and remove it.
  mark->SetName("mark");
  if (engine::Node* pic = SlotPicture(slot)) pic->SetActive(false);
}
}  // namespace

// Redraws the reactions of all sets. Each one gets a still picture, and each player's latest one
// is then turned into the animated mark. If the first player reacted to sets 0 and 2, set 0 keeps
// the still and set 2 gets the mark.
void CompetationController::DrawReactions() {
  if (!game) return;
  const bool userIsFirst = IsFirstPlayer(*game, Data().user);
  int firstLatest = -1, secondLatest = -1;
  std::string firstId, secondId;
  for (int i = 0; i < countOfSets && i < static_cast<int>(game->sets.size()); ++i) {
    const auto k = static_cast<size_t>(i);
    ClearSlot(userEmojisCanvas[k]);
    ClearSlot(rivalEmojisCanvas[k]);
    const auto& r = game->sets[k].reaction;
    if (!r) continue;
    // Reactions are stored by first and second player, but the slots by user and rival, so the
    // side is mapped here.
    engine::Node* firstSlot = userIsFirst ? userEmojisCanvas[k] : rivalEmojisCanvas[k];
    engine::Node* secondSlot = userIsFirst ? rivalEmojisCanvas[k] : userEmojisCanvas[k];
    // Both an empty id and "0" mean that the player has no reaction on this set.
    if (!r->secondPlayer.empty() && r->secondPlayer != "0") {
      ShowStill(secondSlot, r->secondPlayer);
      secondLatest = i;
      secondId = r->secondPlayer;
    }
    if (!r->firstPlayer.empty() && r->firstPlayer != "0") {
      ShowStill(firstSlot, r->firstPlayer);
      firstLatest = i;
      firstId = r->firstPlayer;
    }
  }
  // Done after the loop because only then is the latest set of each player known.
  if (secondLatest >= 0)
    ShowMark(*world(),
             (userIsFirst ? rivalEmojisCanvas : userEmojisCanvas)[static_cast<size_t>(secondLatest)],
             secondId);
  if (firstLatest >= 0)
    ShowMark(*world(), (userIsFirst ? userEmojisCanvas : rivalEmojisCanvas)[static_cast<size_t>(firstLatest)],
             firstId);
}

// Opens the reaction picker under a row. The argument is an index from 0, despite its name. A set
// that nobody has played cannot be reacted to, while a hidden rival result is enough to allow it.
void CompetationController::OnSetClick(int setNumber) {
  if (!game || emojiPiker == nullptr || setNumber < 0 || setNumber >= static_cast<int>(game->sets.size()))
    return;
  const SetModel& s = game->sets[static_cast<size_t>(setNumber)];
  if (!Played(s.firstPlayerTime) && !Played(s.secondPlayerTime)) return;
  emojiSetNumber = setNumber;
  emojiPiker->SetActive(true);
  engine::Node* back = setsBackCanvas[static_cast<size_t>(setNumber)];
  if (back != nullptr) {
    // Just below the set's row.
    const engine::Vec2 to = back->LocalToWorld({0, -back->Size().y * 0.5f - 70});
    const engine::Vec2 from = emojiPiker->WorldPosition();
    world()
        ->tweens()
        .Value(emojiPiker, 0, 1, 0.5f,
               [p = emojiPiker, from, to](float t) {
                 // The easing runs a little past 1 before settling, so the picker overshoots its
                 // place and comes back; the formula must therefore not clamp t.
                 p->SetWorldPosition({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
               })
        .SetEase(engine::Ease::OutBack);
  }
  // Starts with no width, so the picker unfolds sideways while it moves into place.
  emojiPiker->rect.scale = {0, 1};
  world()->tweens().Scale(emojiPiker, {1, 1}, 0.5f).SetEase(engine::Ease::OutBack);
}

void CompetationController::OnEmojiClick(const std::string& emojiId) {
  if (!game || emojiPiker == nullptr) return;
  // Copied now, because a tap on another row can change emojiSetNumber before the reply arrives.
  const int index = emojiSetNumber;
  const int setId = game->sets[static_cast<size_t>(index)].id;
  world()->tweens().Scale(emojiPiker, {0, 1}, 0.5f).SetEase(engine::Ease::InBack);
  // Once collapsed it goes away, so it cannot catch a tap meant for a set under it.
  Ui::RunAfter(emojiPiker, 0.5, [p = engine::NodeRef(emojiPiker)] {
    if (engine::Node* n = p.Get()) n->SetActive(false);
  });
  WebServiceController<Models::ReactionModel> ws;
  ws.data.AddField("set_id", std::to_string(setId));
  ws.data.AddField("emoji_id", emojiId);
  ws.Request(
      node(), "/competition/create_reaction/", "POST", true,
      [this, index, emojiId](long long, Models::ReactionModel) {
        engine::Node* slot = userEmojisCanvas[static_cast<size_t>(index)];
        auto& set = game->sets[static_cast<size_t>(index)];
        // The stored match is changed together with the picture, so that a later DrawReactions
        // from the same data shows the same reaction. Nothing is drawn before the server has
        // accepted it.
        if (!set.reaction) set.reaction = Models::ReactionModel{};
        std::string& mine =
            IsFirstPlayer(*game, Data().user) ? set.reaction->firstPlayer : set.reaction->secondPlayer;
        if (emojiId != "0") {
          GameAnalytics::Design("SetReaction:" + emojiId);
          mine = emojiId;
          ShowStill(slot, emojiId);
          ShowMark(*world(), slot, emojiId);
        } else {
          GameAnalytics::Design("SetReaction:Delete");
          mine.clear();
          ClearSlot(slot);
        }
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On CreateReaction: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
      });
}

// Swaps the suggested mini-games for new ones, paid with coins or with a watched video. The price
// depends on the step being left, and a step outside the list counts as 0. The balance is checked
// for the coin method only.
void CompetationController::ChangeMiniGameSuggestions(const std::string& changeMethod) {
  if (!game) return;
  const auto& prices = Data().config.costOfChangingMiniGameSuggestion;
  const int step = currentSuggestionStep;
  const int price =
      step >= 0 && static_cast<size_t>(step) < prices.size() ? prices[static_cast<size_t>(step)] : 0;
  if (changeMethod == "coin" && Data().user.coin < price) {
    MessageController::ShowNotEnoughCoin("SelectMiniGameType:ChangeSuggestions:NotEnoughCoin");
    return;
  }
  ShowLoading(true);
  WebServiceController<Models::ChooseMiniGameModel2> ws;
  ws.data.AddField("game_id", std::to_string(currentGameID));
  ws.data.AddField("change_method", changeMethod);
  ws.Request(
      node(), "/competition/choose/", "PUT", true,
      [this, changeMethod, price, step](long long code, Models::ChooseMiniGameModel2 reply) {
        // Hidden before the code is looked at, so that every early return below leaves the page
        // usable.
        ShowLoading(false);
        if (code == 202) {
          if (TopBarController* bar = TopBar(node())) bar->UpdateCoin(reply.coin);
          MessageController::ShowNotEnoughCoin("SelectMiniGameType:ChangeSuggestions:NotEnoughCoin");
          return;
        }
        if (code != 200) return;
        // The step is the one captured before the request; ShowMiniGameSelection2 below replaces
        // currentSuggestionStep with the reply's.
        auto design = [step](const std::string& id) {
          if (GameAnalytics::service != nullptr) GameAnalytics::service->DesignEvent(id, step);
        };
        if (changeMethod == "coin") {
          // The coins are taken only after the server has agreed, and PayPrice does the whole
          // local charge, as the reply's balance is not stored on this path.
          PayPrice(node(), price, "ChangeOfferGame", "ChangeOfferGameStep" + std::to_string(step));
          design("SelectMiniGameType:ChangeSuggestions:ByCoin");
        } else {
          design("SelectMiniGameType:ChangeSuggestions:ByVideo");
        }
        ShowMiniGameSelection2(reply);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On ChangeMiniGameSuggestions: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
      });
}

void CompetationController::ShowVideoForChangingSuggestions() {
  // The video may outlast this page, so the reward holds a NodeRef and looks the component up
  // again before asking for new suggestions.
  engine::NodeRef self(node());
  ADController::ShowRewardedAd(
      *world(), changeSuggestionsPlacement, "ChangeGameSuggestions",
      [self] {
        engine::Node* n = self.Get();
        if (auto* c = n != nullptr ? n->GetComponent<CompetationController>() : nullptr)
          c->ChangeMiniGameSuggestions("video");
      },
      objLoading);
}

// Buys a look at the rival's hidden result. The reply is the whole match with the value now
// visible, so it replaces the stored one and the page is drawn again from it.
void CompetationController::SeeRivalTime() {
  if (!game) return;
  const int price = Data().config.costRivalTime;
  if (Data().user.coin < price) {
    MessageController::ShowNotEnoughCoin("Help:SeeRivalTime:NotEnoughCoin");
    return;
  }
  ShowLoading(true);
  WebServiceController<GameModel> ws;
  ws.data.AddField("game_id", std::to_string(game->id));
  ws.Request(
      node(), "/competition/see_rival_time/", "PUT", true,
      [this, price](long long code, GameModel reply) {
        ShowLoading(false);
        if (code == 202) {
          if (TopBarController* bar = TopBar(node())) bar->UpdateCoin(reply.coin);
          MessageController::ShowNotEnoughCoin("Help:SeeRivalTime:NotEnoughCoin");
          return;
        }
        if (code != 200) return;
        GameAnalytics::Design("Help:SeeRivalTime:Enabled");
        game = std::move(reply);
        RenderDetails();
        // Charged after the redraw and only for code 200; a refusal with 202 has returned above
        // with the bar set to the server's balance.
        PayPrice(node(), price, "Help", "SeeRivalTime");
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On SeeRivalTime: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        ShowLoading(false);
      });
}

void CompetationController::OpenGameRules(bool openOrClose) {
  if (objGameRules == nullptr) return;
  // Only opening is counted; closing goes through the same method without an event.
  if (openOrClose) GameAnalytics::Design("GuiClick:GameRules");
  objGameRules->SetActive(openOrClose);
}

// Has to run before a prefab with these components is built, as they are created by the names
// registered here.
void RegisterMatchComponents() {
  engine::ComponentRegistry::Global().Register<CompetationController>("CompetationController");
  engine::ComponentRegistry::Global().Register<FinishDialogController>("FinishDialogController");
  RegisterGamesListComponents();
  // The finish dialog reaches the ads through this hook, so it does not depend on ADController
  // itself. A dialog whose node is no longer in a world starts no video.
  FinishDialogController::showRewardedVideo = [](engine::Node* owner, const std::string& eventName,
                                                 Models::Function onReward, engine::Node* loading) {
    if (owner == nullptr || owner->world() == nullptr) return;
    ADController::ShowRewardedAd(*owner->world(), FinishDialogController::doubleCoinPlacement, eventName,
                                 std::move(onReward), loading);
  };
}

}  // namespace Zekora::Controllers
