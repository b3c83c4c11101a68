/*
 * Fills one row of the games list from one match, for running matches and for finished ones.
 * SetData reads the signed-in player from DataManager, works out which side of the match is
 * theirs, and puts their own values on the p parts and the rival's on the r parts. It may be
 * called again on the same row with another match, so it resets what an earlier match could have
 * left behind. It also stores the match id, which the tap handlers hand on later.
 */
#include "client/matches/MatchRows.h"

#include <algorithm>

#include "client/core/helpers/GameHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/matches/CompetationController.h"
#include "client/matches/GamesListController.h"
#include "client/shell/ShellUi.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Color;
using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

// Read again at each fill, so a row follows the store's current player and keeps no copy.
const Models::UserModel& User() {
  return DataManager::Current().user;
}

// A star row: its third child holds the four stars.
void ShowStars(Node* row, int count) {
  if (row == nullptr) return;
  // A row with fewer than three children is taken as its own star holder.
  Node* holder = row->Child(2) != nullptr ? row->Child(2) : row;
  // A count of 2 shows the first two stars and hides the other two; 0 hides all four, and anything
  // above 4 simply shows all four.
  for (size_t i = 0; i < holder->childCount() && i < 4; ++i)
    holder->Child(i)->SetActive(static_cast<int>(i) < count);
}

// The tint goes on the Image of the row node itself, not on the single stars.
void PaintStars(Node* row, const std::optional<Models::AvatarModel>& avatar) {
  if (row == nullptr || !avatar || avatar->BrainColor.empty()) return;
  if (auto* img = row->GetComponent<engine::Image>())
    img->color = Helpers::Helper::ConvertStringToColor(avatar->BrainColor);
}

void SetText(engine::Text* t, const std::string& s) {
  if (t != nullptr) t->SetText(s);
}

// Splits at the first colon and drops whatever follows a second one: "05:30:12" has colons at 2
// and 5, so the minutes are the 5 - 2 - 1 = 2 characters "30". Text without a colon comes back
// whole as the hours, with empty minutes.
std::pair<std::string, std::string> HoursMinutes(const std::string& remind) {
  const auto colon = remind.find(':');
  if (colon == std::string::npos) return {remind, ""};
  const auto next = remind.find(':', colon + 1);
  return {remind.substr(0, colon),
          remind.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1)};
}

}  // namespace

// ---- Running match -------------------------------------------------------------------------

void GameListCellView::Bind(engine::Binder& b) {
  // Binds only the names found below this node. A prefab may leave a part out; its pointer then
  // stays null, which is why SetData checks the parts before using them.
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (node()->FindDescendant(n) != nullptr) b(n, ref);
  };
  opt("gameItem", gameItem);
  opt("rNameText", rNameText);
  opt("pNameText", pNameText);
  opt("rScoreStars", rScoreStars);
  opt("pScoreStars", pScoreStars);
  opt("statusText", statusText);
  opt("statusBack", statusBack);
  opt("cancelFirndlyGameBtn", cancelFirndlyGameBtn);
  opt("friendlyIcon", friendlyIcon);
  opt("remindingTimeText", remindingTimeText);
}

void GameListCellView::Awake() {
  if (auto* b = node()->GetComponent<engine::Button>()) b->SetListener([this] { OnGameItemClick(); });
}

// Shows a single unit: "00:45" gives the 45 minutes, while "05:30" gives only the hours, "05", in
// a smaller size. The hours are compared as text, so they must arrive with two digits for the
// minutes to be chosen.
std::string GameListCellView::RemainingText(const Models::GameModel& game) {
  if (game.secondPlayer.empty()) return "";
  auto [hours, minutes] = HoursMinutes(game.remindingTime);
  if (hours == "00") return minutes + " ﻪﻘﯿﻗﺩ";
  return "ﺖﻋﺎﺳ <size=25>" + hours + "</size>";
}

void GameListCellView::SetData(const Models::GameModel& data, GamesListController* gamesListController) {
  GameID = data.id;
  const Models::UserModel& user = User();
  // Decides every own/rival choice below. If the player is second and the match stands at 1 to 3,
  // mine becomes 3 and theirs 1.
  const bool first = CompetationController::IsFirstPlayer(data, user);
  SetText(remindingTimeText, "");
  if (friendlyIcon != nullptr) friendlyIcon->SetActive(false);
  if (cancelFirndlyGameBtn != nullptr) cancelFirndlyGameBtn->SetActive(false);
  ShowStars(rScoreStars, 0);
  ShowStars(pScoreStars, 0);
  SetText(pNameText, CompetationController::GetUsername(data, user, true));
  PaintStars(rScoreStars, first ? data.secondPlayerAvatar : data.firstPlayerAvatar);
  PaintStars(pScoreStars, first ? data.firstPlayerAvatar : data.secondPlayerAvatar);
  const int mine = first ? data.firstPlayerScore : data.secondPlayerScore;
  const int theirs = first ? data.secondPlayerScore : data.firstPlayerScore;
  ShowStars(pScoreStars, mine);
  ShowStars(rScoreStars, theirs);
  // The star row grows with the score: 92.5 high at 0, 152.5 at 3. The width stays as it was.
  if (pScoreStars != nullptr) pScoreStars->SetSize({pScoreStars->Size().x, mine * 20 + 92.5f});
  if (rScoreStars != nullptr) rScoreStars->SetSize({rScoreStars->Size().x, theirs * 20 + 92.5f});
  if (!data.firstPlayer.empty() && !data.secondPlayer.empty()) {
    // Switched on again explicitly, because an earlier fill without a rival may have hidden it.
    if (rScoreStars != nullptr) rScoreStars->SetActive(true);
    SetText(rNameText, CompetationController::GetUsername(data, user, false));
  } else {
    SetText(rNameText, "ﯽﺴﻧﺎﺷ ﻒﯾﺮﺣ");
    if (rScoreStars != nullptr) rScoreStars->SetActive(false);
  }
  if (gameItem != nullptr) {
    // The pulse started below may still be running from an earlier fill. It is cancelled first,
    // then rotation and scale are put back, so a row stopped halfway does not stay enlarged.
    world()->tweens().Cancel(gameItem);
    gameItem->rect.rotation = 0;
    gameItem->rect.scale = {1, 1};
  }
  const bool turn = CompetationController::IsUserTurn(data, user);
  if (statusBack != nullptr) statusBack->SetActive(turn);
  SetText(statusText, turn ? "ﻦﮐ ﯼﺯﺎﺑ" : "ﻒﯾﺮﺣ ﺖﺑﻮﻧ");
  // Only a level 1 player gets the pulse, and only on a match where it is their turn.
  if (turn && user.level == 1 && gameItem != nullptr)
    world()->tweens().Scale(gameItem, {1.04f, 1.04f}, 0.6f).SetLoops(-1, engine::LoopType::PingPong);
  // A pending invitation overrides the turn text set above. The early return also keeps the
  // remaining time blank, as it was cleared at the start.
  if (Helpers::GameHelper::GetGameStatus(data, user) == "waiting_for_acceptance") {
    SetText(statusText, user.IsSameUser(data.secondPlayer) ? "ﺖﺳﺍﻮﺧﺭﺩ ﺵﺮﯾﺬﭘ ﺭﺎﻈﺘﻧﺍ ﺭﺩ"
                                                           : "ﺎﻤﺷ ﻂﺳﻮﺗ ﺖﺳﺍﻮﺧﺭﺩ ﺵﺮﯾﺬﭘ ﺭﺎﻈﺘﻧﺍ ﺭﺩ");
    if (friendlyIcon != nullptr) friendlyIcon->SetActive(true);
    if (cancelFirndlyGameBtn != nullptr) {
      cancelFirndlyGameBtn->SetActive(true);
      // The listener holds its own copy of the id, since data is only a reference and need not
      // live until the tap.
      if (auto* b = cancelFirndlyGameBtn->GetComponent<engine::Button>())
        b->SetListener([gamesListController, id = data.id] {
          if (gamesListController != nullptr) gamesListController->CancelFriendlyGame(id);
        });
    }
    return;
  }
  SetText(remindingTimeText, RemainingText(data));
}

// The owner decides what a tap does by setting onGameItemClick; until then a tap does nothing.
void GameListCellView::OnGameItemClick() {
  if (onGameItemClick) onGameItemClick(GameID);
}

// ---- History -------------------------------------------------------------------------------

void HistoryGamePrfb::Bind(engine::Binder& b) {
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (node()->FindDescendant(n) != nullptr) b(n, ref);
  };
  opt("rNameText", rNameText);
  opt("rTotalScoreStars", rTotalScoreStars);
  opt("pTotalScoreStars", pTotalScoreStars);
  opt("statusText", statusText);
  opt("status", status);
  opt("shadowColor", shadowColor);
}

void HistoryGamePrfb::Awake() {
  if (auto* b = node()->GetComponent<engine::Button>()) b->SetListener([this] { OnGameItemClick(); });
}

// Three cases are tried in order: a match not finished shows only its time left, one ended by time
// is judged by whose turn it was, and the rest are judged by score.
void HistoryGamePrfb::SetData(const Models::GameModel& data, GamesListController* gamesListController) {
  GameID = data.id;
  gamesList = gamesListController;
  const Models::UserModel& user = User();
  const bool first = CompetationController::IsFirstPlayer(data, user);
  SetText(rNameText, CompetationController::GetUsername(data, user, false));
  ShowStars(rTotalScoreStars, 0);
  ShowStars(pTotalScoreStars, 0);
  const int mine = first ? data.firstPlayerScore : data.secondPlayerScore;
  const int theirs = first ? data.secondPlayerScore : data.firstPlayerScore;
  // A side with no points loses its whole star row, not just the stars in it.
  if (rTotalScoreStars != nullptr) rTotalScoreStars->SetActive(theirs != 0);
  if (pTotalScoreStars != nullptr) pTotalScoreStars->SetActive(mine != 0);
  ShowStars(rTotalScoreStars, theirs);
  ShowStars(pTotalScoreStars, mine);
  PaintStars(rTotalScoreStars, first ? data.secondPlayerAvatar : data.firstPlayerAvatar);
  PaintStars(pTotalScoreStars, first ? data.firstPlayerAvatar : data.secondPlayerAvatar);

  auto shadow = [this](Color c) {
    if (shadowColor != nullptr) shadowColor->color = c;
  };
  auto result = [this](const char* text, Color c) {
    if (status == nullptr) return;
    status->SetText(text);
    status->SetColor(c);
  };
  if (!data.isFinished) {
    std::string left;
    if (!data.secondPlayer.empty()) {
      auto [hours, minutes] = HoursMinutes(data.remindingTime);
      // Unlike the running row this keeps both parts: "05:30" stays "05:30", and only "00:45" is
      // cut down to the minutes.
      left = hours == "00" ? minutes + "دقیقه" : hours + ":" + minutes;
    }
    SetText(statusText, left);
    return;
  }
  if (data.finishedByTime) {
    // The score case at the end hides this node, so a reused row has to show it again before the
    // reason is written.
    if (statusText != nullptr) statusText->node()->SetActive(true);
    // Whoever had the turn let the time run out and loses, whatever the score: a player leading 3
    // to 1 on their own turn still gets the losing result.
    if (CompetationController::IsUserTurn(data, user)) {
      result("ﺪﯿﺘﺧﺎﺑ", losColor);
      SetText(statusText, "ﺪﺷ ﻡﺎﻤﺗ ﺎﻤﺷ ﺖﻠﻬﻣ");
      shadow(Color{1, 0, 0, 0.3f});
    } else {
      result("ﺪﯾﺩﺮﺑ", winColor);
      SetText(statusText, "ﺪﺷ ﻡﺎﻤﺗ ﻒﯾﺮﺣ ﺖﻠﻬﻣ");
      shadow(Color{0, 1, 0, 0.3f});
    }
    return;
  }
  if (mine > theirs) {
    result("ﺪﯾﺩﺮﺑ", winColor);
    shadow(Color{0, 1, 0, 0.3f});
  } else if (mine < theirs) {
    result("ﺪﯿﺘﺧﺎﺑ", losColor);
    shadow(Color{1, 0, 0, 0.3f});
  } else {
    result("!ﯼﻭﺎﺴﺗ", drawColor);
    shadow(Color{1, 1, 0, 0.3f});
  }
  // A match decided by score has no timeout reason to show, so the text is hidden.
  if (statusText != nullptr) statusText->node()->SetActive(false);
}

// Goes straight to the list controller given to SetData, where the running row uses a callback.
void HistoryGamePrfb::OnGameItemClick() {
  if (gamesList != nullptr) gamesList->ShowCompetionPage(GameID);
}

}  // namespace Zekora::Controllers
