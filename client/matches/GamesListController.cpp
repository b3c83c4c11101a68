/*
 * Runs the page that lists a player's running and finished matches and starts new ones. A server
 * reply, or the stored list when the request fails, goes through RenderGameList, which fills the
 * recycled running rows and the history rows and passes fresh results to the finish dialog. When
 * the server refuses a new match because of the limit, the rival waits in rivalUserId while the
 * player chooses unlimited mode, a paid extra match or a video, and CreateNewGame then runs again.
 * Changes made here to the shared Data() record are followed by Save().
 */
#include "client/matches/GamesListController.h"

#include <algorithm>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/GameHelper.h"
#include "client/core/serial/DateTime.h"
#include "client/core/store/DataManager.h"
#include "client/matches/ADController.h"
#include "client/matches/CompetationController.h"
#include "client/matches/FinishDialogController.h"
#include "client/matches/MatchRows.h"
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
#include "engine/sequence/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Models::GameModel;
using Project::Common::Controllers::DataManager;

namespace {

// Looks the record up on each call, so a reply handler that runs later works on the record that is
// current at that moment.
Models::GameData& Data() {
  return DataManager::Current();
}
void Save() {
  Data().Save();
}

// Without an analytics service the event is dropped silently, so callers need no check of their
// own.
void Design(const std::string& id, std::optional<double> value = std::nullopt) {
  if (GameAnalytics::service != nullptr) GameAnalytics::service->DesignEvent(id, value);
}

// Searches down from the scene root, not from the given node, so the bar may sit anywhere in the
// scene.
TopBarController* TopBar(Node* from) {
  if (from == nullptr || from->world() == nullptr) return nullptr;
  return from->world()->sceneRoot().GetComponentInChildren<TopBarController>();
}

// Takes a price by sending the top bar a negative coin change: a price of 50 becomes -50. The
// callers use it only after the server has answered 200, so a refused request costs nothing on
// screen.
void Pay(Node* owner, int price, const char* itemId) {
  TopBarController* bar = TopBar(owner);
  if (bar == nullptr) {
    engine::LogError("no top bar to take the price of " + std::string(itemId));
    return;
  }
  // A bar that was found proves that owner and its world are not null, because TopBar returns null
  // otherwise.
  owner->world()->StartSequence(
      owner, bar->ChangeUserCSX(-price, 0, 0, "CreateNewGame", itemId, nullptr, nullptr, 0),
      std::string("pay ") + itemId);
}

// "2026-12-24T10:00:00..." -> seconds since the epoch (UTC); nullopt when it does not read.
std::optional<long long> ParseEnd(const std::string& text) {
  // Keeps the first 19 characters, which drops fractions and any zone suffix:
  // "2026-12-24T10:00:00.123" becomes "2026-12-24T10:00:00", and the added Z makes it read as UTC.
  // A shorter text is kept whole and is left to Parse to accept or reject.
  if (text.empty()) return std::nullopt;
  std::string t = text;
  std::replace(t.begin(), t.end(), 'T', ',');
  t = t.substr(0, 19);
  std::replace(t.begin(), t.end(), ',', 'T');
  Serial::DateTime when;
  if (!Serial::DateTime::Parse(t + "Z", when)) return std::nullopt;
  return when.ToUnixSeconds();
}

// Updates once straight away and then after each wait of one second. The loop has no exit of its
// own, so it runs for as long as the engine keeps the sequence.
engine::Sequence EverySecond(GamesListController* self) {
  for (;;) {
    self->updateRemainingTimeForUnlimiteGame();
    co_await engine::Wait(1);
  }
}

}  // namespace

// Builds the page from its prefab and starts loading the matches at once, so a caller need not
// call GetUserGames. Returns null when there is no parent, no world or no controller on the
// prefab.
GamesListController* GamesListController::Open(Node* parent) {
  if (parent == nullptr || parent->world() == nullptr) return nullptr;
  Node* page = parent->world()->Instantiate(kPrefab, parent);
  auto* c = page != nullptr ? page->GetComponent<GamesListController>() : nullptr;
  if (c == nullptr) {
    engine::LogError("the games list could not be built");
    return nullptr;
  }
  c->GetUserGames();
  return c;
}

void GamesListController::Bind(engine::Binder& b) {
  // Binds a name only if the page has such a node. A layout that lacks one leaves the pointer
  // untouched, which is why the rest of the class tests these pointers before use.
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (node()->FindDescendant(n) != nullptr) b(n, ref);
  };
  opt("btnCreateNewGame", btnCreateNewGame);
  opt("btnCreateFriendlyGame", btnCreateFriendlyGame);
  opt("pnlUnlimiteTime", pnlUnlimiteTime);
  opt("accXPicon", accXPicon);
  opt("GameListContaner", GameListContaner);
  opt("gameListScroller", gameListScroller);
  opt("hGHeader", hGHeader);
  opt("hGContainer", hGContainer);
  opt("dialog_for_create_new_game_limit", dialog_for_create_new_game_limit);
  opt("objLoading", objLoading);
  opt("loadingSpinner", loadingSpinner);
  opt("backButton", backButton);
}

void GamesListController::Awake() {
  current = this;
  WelcomeController::gamesListController = this;
  // The callback goes through the static current instead of capturing this, so it reaches the
  // newest page and does nothing once there is none.
  WelcomeController::reloadUserGames = [] {
    if (current != nullptr) current->GetUserGames();
  };
  // Makes this object answer the list's questions about row count, size and content; without it
  // ReloadData would have no source here.
  if (gameListScroller != nullptr) gameListScroller->delegate = this;
  // A price of 0 hides the price badge. CreateNewGame treats 0 the same way and skips the coin
  // check for friendly matches.
  const int friendlyPrice = Data().config.costFriendlyGame;
  if (btnCreateFriendlyGame != nullptr) {
    if (Node* badge = btnCreateFriendlyGame->FindDescendant("price_back"))
      badge->SetActive(friendlyPrice != 0);
    Ui::SetText(btnCreateFriendlyGame->FindDescendant("price"), std::to_string(friendlyPrice));
  }
  // Accepts a null node or one without a Button and then does nothing, so the calls below need no
  // checks.
  auto listen = [](Node* n, std::function<void()> fn) {
    if (auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr) b->SetListener(std::move(fn));
  };
  listen(btnCreateNewGame, [this] { OnNewGameButtonClick(); });
  // Each choice closes the dialog before acting, since the action may open another dialog or the
  // loading cover.
  if (Node* d = dialog_for_create_new_game_limit) {
    listen(d->FindDescendant("btn_unlimited"), [this] {
      CloseLimitDialog();
      ActivateUnlimitedMode();
    });
    listen(d->FindDescendant("btn_extra_coin"), [this] {
      CloseLimitDialog();
      CreateExtraGame();
    });
    listen(d->FindDescendant("btn_extra_video"), [this] {
      CloseLimitDialog();
      ShowVideoForExtraGame();
    });
    // Closing without a choice also forgets the waiting rival; otherwise a later extra match could
    // be started against that player.
    listen(d->FindDescendant("btn_close_limit"), [this] {
      CloseLimitDialog();
      rivalUserId = -1;
    });
  }
  world()->StartSequence(node(), EverySecond(this), "perk clock");
}

void GamesListController::OnDestroy() {
  // Clears the shared pointers only if they still belong to this page. If a newer page has already
  // run Awake, destroying the old one must not disconnect it.
  if (current == this) {
    current = nullptr;
    WelcomeController::gamesListController = nullptr;
    WelcomeController::reloadUserGames = nullptr;
  }
}

FinishDialogController* GamesListController::Finish() {
  // Built on first use and then kept, so the callback set by CheckForFriendlyGame and the later
  // ShowListOfGames call reach the same dialog.
  if (finishDialog == nullptr) finishDialog = FinishDialogController::Create(node());
  return finishDialog;
}

// Fetches both lists, stores them and draws them. If the request fails, the stored copy is drawn
// as local data, so the finish dialog is not shown for old results.
void GamesListController::GetUserGames() {
  if (loadingSpinner != nullptr) loadingSpinner->SetActive(true);
  // Refreshes accXP before the request goes out, because RenderGameList hands that value to the
  // finish dialog when the reply arrives.
  InitializGameList();
  WebServiceController<std::vector<std::vector<GameModel>>> ws;
  ws.Request(
      node(), "/competition/game-handler/?action=get_user_games&method=2", "GET", true,
      [this](long long, std::vector<std::vector<GameModel>> reply) {
        // This stored copy is what the error handler below draws when a later request fails.
        Data().GameList = reply;
        Save();
        RenderGameList(reply, false, true);
        if (loadingSpinner != nullptr) loadingSpinner->SetActive(false);
        if (objLoading != nullptr) objLoading->SetActive(false);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On GetUserGames: " + error);
        if (!Data().GameList.empty()) RenderGameList(Data().GameList, true, true);
        if (loadingSpinner != nullptr) loadingSpinner->SetActive(false);
        if (objLoading != nullptr) objLoading->SetActive(false);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
      });
}

void GamesListController::InitializGameList() {
  updateRemainingTimeForUnlimiteGame();
  updateRemainingTimeForacc();
}

// Returns an empty text for a missing, unreadable or past end, which callers read as "not active".
// Hours wrap at 24 and no part is padded: 3725 seconds left give "1:2:5", and 90000 seconds give
// "1:0:0". An end equal to now counts as past.
std::string GamesListController::RemainingWithinDay(const std::string& end, long long nowUtcSeconds) {
  auto until = ParseEnd(end);
  if (!until || *until <= nowUtcSeconds) return "";
  const long long left = *until - nowUtcSeconds;
  return std::to_string((left / 3600) % 24) + ":" + std::to_string((left / 60) % 60) + ":" +
         std::to_string(left % 60);
}

// Called every second by EverySecond and also before each load. It reads the end time afresh, so a
// newly bought period shows up without any further call.
void GamesListController::updateRemainingTimeForUnlimiteGame() {
  if (pnlUnlimiteTime == nullptr) return;
  const std::string left =
      RemainingWithinDay(Data().user.unlimitedTime, Serial::DateTime::UtcNow().ToUnixSeconds());
  pnlUnlimiteTime->SetActive(!left.empty());
  if (!left.empty()) Ui::SetText(pnlUnlimiteTime->FindDescendant("txt_unlimite_time"), left);
}

// Unlike the unlimited-time panel, this is refreshed only when the list is loaded, not every
// second.
void GamesListController::updateRemainingTimeForacc() {
  if (accXPicon == nullptr) return;
  auto until = ParseEnd(Data().user.accExpireDate);
  const bool active = until && *until > Serial::DateTime::UtcNow().ToUnixSeconds();
  accXPicon->SetActive(active);
  if (active) {
    // The label must be the second child of the icon. An amount of "2" is shown as "X2".
    Ui::SetText(accXPicon->Child(1), "X" + Data().user.accAmount);
    accXP = Data().user.accAmount;
  }
}

// Expects the running matches in games[0] and the finished ones in games[1]; a missing entry
// counts as an empty list. isLocalData holds back the finish dialog, and renderHistoryGames false
// leaves the history rows as they are.
void GamesListController::RenderGameList(const std::vector<std::vector<GameModel>>& games, bool isLocalData,
                                         bool renderHistoryGames) {
  runningGames = games.empty() ? std::vector<GameModel>{} : games[0];
  const std::vector<GameModel> finished = games.size() > 1 ? games[1] : std::vector<GameModel>{};
  // Must come before ShowListOfGames at the end, because it may set the onCompletelyEnd callback
  // of that same dialog.
  for (const GameModel& g : runningGames) CheckForFriendlyGame(g);
  if (GameListContaner != nullptr) GameListContaner->SetActive(!runningGames.empty());
  // An empty list only hides its container and skips the reload. Dragging is switched on from the
  // fourth match, so three rows stay fixed.
  if (!runningGames.empty() && gameListScroller != nullptr) {
    if (auto* scroll = gameListScroller->node()->GetComponent<engine::ScrollRect>())
      scroll->vertical = runningGames.size() > 3;
    gameListScroller->ReloadData();
  }
  if (renderHistoryGames && hGContainer != nullptr) {
    for (size_t i = 0; i < hGContainer->childCount(); ++i) hGContainer->Child(i)->Destroy();
    if (hGHeader != nullptr) hGHeader->SetActive(!finished.empty());
    for (const GameModel& g : finished) {
      Node* row = world()->Instantiate(HistoryGamePrfb::kPrefab, hGContainer);
      if (auto* h = row != nullptr ? row->GetComponent<HistoryGamePrfb>() : nullptr) h->SetData(g, this);
    }
  }
  // Only a server reply is announced. The stored list was drawn after a failed request and holds
  // nothing new.
  if (!isLocalData) {
    if (FinishDialogController* f = Finish()) f->ShowListOfGames(finished, accXP);
  }
}

// Counts from runningGames, so that vector has to be replaced before ReloadData, as RenderGameList
// does.
int GamesListController::GetNumberOfCells(engine::RecyclingList&) {
  return static_cast<int>(runningGames.size());
}

float GamesListController::GetCellViewSize(engine::RecyclingList&, int) {
  return 200;
}

// Rows are recycled, so both the data and the click callback are set on every call; a reused row
// would otherwise keep those of an earlier match.
Node* GamesListController::GetCellView(engine::RecyclingList& list, int dataIndex, int) {
  Node* row = list.GetCellView(GameListCellView::kPrefab);
  auto* view = row != nullptr ? row->GetComponent<GameListCellView>() : nullptr;
  if (view == nullptr) return row;
  view->SetData(runningGames[static_cast<size_t>(dataIndex)], this);
  view->onGameItemClick = [this](int id) { ShowCompetionPage(id); };
  return row;
}

// Finds an invitation from another player and prepares the question whether to accept it. The
// question is shown only when the finish dialog is completely done, so the two do not overlap.
void GamesListController::CheckForFriendlyGame(const GameModel& game) {
  auto& friendly = Data().friendlyGames;
  // Only one invitation is taken at a time, and only while the match is in its first set. A second
  // one in the same list is not recorded, so a later render can still ask about it.
  if (!game.isFriendly || numberOfNewFriendlyGames != 0 || game.currentSet != 1) return;
  if (std::find(friendly.begin(), friendly.end(), game.id) != friendly.end()) return;
  // The second player is treated as the one who invited, so a player is not asked about an
  // invitation of their own.
  if (Data().user.IsSameUser(game.secondPlayer)) return;
  // Saved before the question is shown, so the same match is not asked about again on the next
  // render.
  friendly.push_back(game.id);
  Save();
  numberOfNewFriendlyGames += 1;
  FinishDialogController* f = Finish();
  if (f == nullptr) return;
  const int id = game.id;
  const std::string inviter = game.secondPlayer;
  // Copies the id and name, because the game reference may be gone when the callback runs.
  // Resetting the counter lets a later render pick up the next invitation.
  f->onCompletelyEnd = [this, id, inviter] {
    numberOfNewFriendlyGames = 0;
    MessageController::ShowQuestionDialog(
        Ui::FindCanvas(node()), "بازی دوستانه", "درخواست بازی دوستانه از طرف " + inviter + " رو قبول می کنی؟",
        "ﻪﻠﺑ", "ﻪﻧ", [this, id] { ShowCompetionPage(id); }, [this, id] { CancelFriendlyGame(id); });
  };
}

// Opens the match beside this page, under the same parent, or inside the page if it has no parent.
void GamesListController::ShowCompetionPage(int gameID) {
  Node* parent = node()->parent() != nullptr ? node()->parent() : node();
  openedMatch = CompetationController::Open(parent, gameID);
}

// The number shown is one more than the configured value: a setting of 2 reads as 3.
std::string GamesListController::LimitText(int maxActiveGames) {
  return "حداکثر " + std::to_string(maxActiveGames + 1) +
         " بازي فعال ميتوني داشته باشي.\nاگه بيشتر ميخواي، بايد يکي از راه هاي زير رو انتخاب کني.";
}

// Fills in the prices each time it opens, so a changed configuration shows up at the next opening.
void GamesListController::ShowLimitDialog() {
  Node* d = dialog_for_create_new_game_limit;
  if (d == nullptr) return;
  const auto& config = Data().config;
  Ui::SetText(d->FindDescendant("txt_limit"), LimitText(config.maxActiveGames));
  Ui::SetText(d->FindDescendant("unlimited_price"), std::to_string(config.costUnlimitedGame));
  Ui::SetText(d->FindDescendant("extra_price"), std::to_string(config.costExtraGame));
  auto* mc = d->GetComponent<MessageController>();
  if (mc != nullptr)
    mc->ShowCustomDialog(false, nullptr, true);
  else
    d->SetActive(true);
  Design("GameLimit:Show");
}

// Follows the same choice as ShowLimitDialog: a dialog with a MessageController is closed through
// it, and a plain node is just switched off.
void GamesListController::CloseLimitDialog() {
  Node* d = dialog_for_create_new_game_limit;
  if (d == nullptr) return;
  if (auto* mc = d->GetComponent<MessageController>())
    mc->CloseCustomDialog(false);
  else
    d->SetActive(false);
}

// Starts a match on the server; rivalUserId_ of -1 means a random opponent, and other values make
// it a friendly match. The arguments also decide which price is taken: an extra match won by video
// is still reported as extra but costs no coins.
void GamesListController::CreateNewGame(bool extraGame, bool extraWithVideo, int rivalUserId_) {
  auto& data = Data();
  const bool paidExtra = extraGame && !extraWithVideo;
  const bool friendly = rivalUserId_ != -1;
  // Stops before any request when the known balance is too low: with 40 coins and an extra price
  // of 50, nothing is sent. The server may still refuse with 202 if its balance differs.
  if ((paidExtra && data.user.coin < data.config.costExtraGame) ||
      (friendly && data.config.costFriendlyGame != 0 && data.user.coin < data.config.costFriendlyGame)) {
    MessageController::ShowNotEnoughCoin("GameLimit:ExtraGame:NotEnoughCoin");
    return;
  }
  if (friendly && backButton != nullptr) backButton->SetActive(false);
  if (objLoading != nullptr) objLoading->SetActive(true);
  std::string uri = "/competition/game-handler/?action=start_game";
  if (extraGame) uri += "&extra_game=ok";
  if (extraWithVideo) uri += "&extra_with_video=ok";
  if (friendly) uri += "&rival_user_id=" + std::to_string(rivalUserId_);
  WebServiceController<GameModel> ws;
  ws.Request(
      node(), uri, "GET", true,
      [this, paidExtra, friendly](long long code, GameModel game) {
        auto& d = Data();
        // 202 means the server found too few coins. Its reply carries the real balance, which
        // replaces the one on the top bar.
        if (code == 202) {
          if (TopBarController* bar = TopBar(node())) bar->UpdateCoin(game.coin);
          if (objLoading != nullptr) objLoading->SetActive(false);
          MessageController::ShowNotEnoughCoin("GameLimit:ExtraGame:NotEnoughCoin");
          return;
        }
        if (code != 200) return;
        if (objLoading != nullptr) objLoading->SetActive(false);
        std::string kind = "RandomGame";
        if (paidExtra) {
          Design("GameLimit:ExtraGame:Enabled");
          Pay(node(), d.config.costExtraGame, "start_extra_game");
        }
        if (friendly) {
          Pay(node(), d.config.costFriendlyGame, "start_friendly_game");
          kind = "FriendlyGame";
          // Recording the player's own friendly match keeps CheckForFriendlyGame from treating it
          // as an incoming invitation.
          d.friendlyGames.push_back(game.id);
        }
        if (GameAnalytics::service != nullptr)
          GameAnalytics::service->ProgressionEvent(Platform::ProgressionStatus::Start, "OnlineMatch", kind);
        Design("create_game", 1);
        // A new match has neither been started nor finished, so the id of each set goes into both
        // lists.
        for (const auto& s : game.sets) {
          d.localData.notStartedSets.push_back(s.id);
          d.localData.notFinishedSets.push_back(s.id);
        }
        d.localData.withoutRivalGames.push_back(game.id);
        // Saved before GetUserGames, so the new ids are stored even if that request fails.
        Save();
        GetUserGames();
        ShowCompetionPage(game.id);
      },
      [this, rivalUserId_](long long code, std::string error, std::optional<Models::IQModel> reply) {
        engine::LogWarning("Retrofit Error On CreateNewGame: " + error);
        if (objLoading != nullptr) objLoading->SetActive(false);
        if (backButton != nullptr) backButton->SetActive(true);
        if (code == 403) {
          MessageController::ShowToast(reply ? reply->description : error, 3);
        } else if (code == 406) {
          // 406 is the limit refusal. The rival is kept so that the choice made in the dialog can
          // repeat the same request, friendly or random.
          rivalUserId = rivalUserId_;
          ShowLimitDialog();
        } else {
          MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        }
      });
}

// Takes the rival out of the field before the call, so it is used for one attempt only. A new
// refusal with 406 would store it again.
void GamesListController::CreateExtraGame() {
  const int rival = rivalUserId;
  rivalUserId = -1;
  CreateNewGame(true, false, rival);
}

void GamesListController::ShowVideoForExtraGame() {
  if (objLoading != nullptr) objLoading->SetActive(true);
  // Holds a node reference rather than this, because the page may be destroyed while the ad plays.
  // The callback then finds no node and stops.
  engine::NodeRef self(node());
  ADController::ShowRewardedAd(
      *world(), extraGamePlacement, "ExtraGame",
      [self] {
        Node* n = self.Get();
        auto* list = n != nullptr ? n->GetComponent<GamesListController>() : nullptr;
        if (list == nullptr) return;
        if (list->objLoading != nullptr) list->objLoading->SetActive(false);
        const int rival = list->rivalUserId;
        list->rivalUserId = -1;
        list->CreateNewGame(true, true, rival);
      },
      objLoading);
}

// Buys the unlimited period and then repeats the refused match as an ordinary one, with no extra
// flag, for the waiting rival.
void GamesListController::ActivateUnlimitedMode() {
  auto& data = Data();
  // Copied into the reply handler, so the amount charged is the one that was checked here even if
  // the configuration changes meanwhile.
  const int price = data.config.costUnlimitedGame;
  if (data.user.coin < price) {
    MessageController::ShowNotEnoughCoin("GameLimit:UnlimitedGame:NotEnoughCoin");
    return;
  }
  if (objLoading != nullptr) objLoading->SetActive(true);
  WebServiceController<Models::UserModel> ws;
  ws.Request(
      node(), "/user_management/unlimited/", "GET", true,
      [this, price](long long code, Models::UserModel reply) {
        if (objLoading != nullptr) objLoading->SetActive(false);
        if (code == 202) {
          if (TopBarController* bar = TopBar(node())) bar->UpdateCoin(reply.coin);
          MessageController::ShowNotEnoughCoin("GameLimit:UnlimitedGame:NotEnoughCoin");
          return;
        }
        if (code != 200) return;
        Design("GameLimit:UnlimitedGame:Enabled");
        // Stored before the match is requested again; the one-second clock reads this field and
        // brings up the remaining time.
        Data().user.unlimitedTime = reply.unlimitedTime;
        Save();
        Pay(node(), price, "activate_unlimited_mode");
        const int rival = rivalUserId;
        rivalUserId = -1;
        CreateNewGame(false, false, rival);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On ActivateUnlimitedMode: " + error);
        if (objLoading != nullptr) objLoading->SetActive(false);
        // A retry goes through the whole method again, including the coin check. The rival is
        // still in rivalUserId, as only a success clears it.
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()),
                                                       [this] { ActivateUnlimitedMode(); });
      });
}

// Declines an invitation. The reply is a complete new pair of lists, so it replaces the stored one
// without a second request.
void GamesListController::CancelFriendlyGame(int gameId) {
  if (objLoading != nullptr) objLoading->SetActive(true);
  WebServiceController<std::vector<std::vector<GameModel>>> ws;
  ws.Request(
      node(), "/competition/cancel_friendly_game/?game_id=" + std::to_string(gameId), "GET", true,
      [this, gameId](long long, std::vector<std::vector<GameModel>> reply) {
        auto& friendly = Data().friendlyGames;
        friendly.erase(std::remove(friendly.begin(), friendly.end(), gameId), friendly.end());
        Data().GameList = reply;
        Save();
        // The history rows are left as they are, while the running rows and the finish dialog get
        // the new data.
        RenderGameList(reply, false, false);
        if (objLoading != nullptr) objLoading->SetActive(false);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error On CancelFriendlyGame: " + error);
        MessageController::ShowCheckInternetConnection(Ui::FindCanvas(node()), nullptr);
        if (objLoading != nullptr) objLoading->SetActive(false);
      });
}

// The two row types belong here as well: RenderGameList and GetCellView look for them on the rows
// they create and leave a row unfilled if the component is absent.
void RegisterGamesListComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<GamesListController>("GamesListController");
  r.Register<GameListCellView>("GameListCellView");
  r.Register<HistoryGamePrfb>("HistoryGamePrfb");
}

}  // namespace Zekora::Controllers
