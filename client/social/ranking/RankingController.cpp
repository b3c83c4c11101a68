/*
 * Runs the ranking page: a weekly and an all-time board, a count-down to the week's end, the prize
 * list and the history of past weeks. Choosing a tab sets the ranking type and requests that
 * board; the reply is stored, then drawn by initializeRanking, and a failed request falls back to
 * the stored copy. Drawing fills the scrolling list first, because that step finds the player's
 * own row, which the jump button then relies on. The static userRankIndex and userRank carry this
 * result from the scroller to the page. A weekly board also starts a one-second tick, which
 * switches to the all-time board when the week is over.
 */
#include "client/social/ranking/RankingController.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/home/AvatarView.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/sequence/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

// Null while there is no game data, so callers test the result before using it.
Models::GameData* Store() {
  return DataManager::gameData ? &*DataManager::gameData : nullptr;
}

bool IsMe(const std::string& name) {
  Models::GameData* gd = Store();
  return gd != nullptr && gd->user.IsSameUser(name);
}

void Say(Node* n, const std::string& text) {
  if (engine::Text* t = Ui::FirstText(n)) t->SetText(text);
}

// Looks for an AvatarView on the node itself, then on its direct children, and stops at the first
// one found. Deeper descendants are not searched.
void SetAvatar(Node* n, const std::optional<Models::AvatarModel>& avatar) {
  if (n == nullptr) return;
  for (auto& c : n->components())
    if (auto* v = dynamic_cast<AvatarView*>(c.get())) {
      v->setAvatarItems(avatar);
      return;
    }
  for (size_t i = 0; i < n->childCount(); ++i)
    for (auto& c : n->Child(i)->components())
      if (auto* v = dynamic_cast<AvatarView*>(c.get())) {
        v->setAvatarItems(avatar);
        return;
      }
}

// A reward's three slots: coins, experience, a prize in words; only those it gives show.
void ShowReward(Node* group, const Models::RewardModel& r) {
  if (group == nullptr) return;
  // Slots are found by position, so the order of the group's children must stay coins, experience,
  // words.
  Node* slots[3] = {group->Child(0), group->Child(1), group->Child(2)};
  if (slots[0] != nullptr) {
    slots[0]->SetActive(r.coin != 0);
    Say(slots[0]->FindDescendant("value"), std::to_string(r.coin));
  }
  if (slots[1] != nullptr) {
    slots[1]->SetActive(r.xp != 0);
    Say(slots[1]->FindDescendant("value"), std::to_string(r.xp));
  }
  if (slots[2] != nullptr) {
    slots[2]->SetActive(!r.sundry.empty());
    Say(slots[2]->FindDescendant("value"), r.sundry);
  }
}

// The first tick comes one second after the start, not at once. The sequence ends as soon as tick
// returns false; tick is taken by value, so it lives as long as the coroutine does.
engine::Sequence Every(std::function<bool()> tick) {
  for (;;) {
    co_await engine::Wait(1);
    if (!tick()) co_return;
  }
}

}  // namespace

// ---- rows

void UserRankingCellView::Awake() {
  if (auto* b = node()->GetComponent<engine::Button>()) b->SetListener([this] { OnUserClick(); });
}

// Fills the cell for one row. The data is copied into the cell and Data points at that copy, so a
// later click does not depend on the scroller's rows, which LoadData clears.
void UserRankingCellView::SetData(const UserData& data, std::function<void(int)> userClick) {
  data_ = data;
  Data = &data_;
  onUserClick = std::move(userClick);
  const bool me = IsMe(data.Name);
  Node* bg = node()->FindChild("bg");
  // A cell may be filled again for another row, so white has to be set explicitly; otherwise a
  // cell that once showed the player would stay yellow.
  if (auto* img = (bg != nullptr ? bg : node())->GetComponent<engine::Image>())
    img->color = me ? engine::Color{255 / 255.f, 235 / 255.f, 4 / 255.f, 1} : engine::Color::White();
  Say(node()->FindChild("name"), me ? data.Name + kYou : data.Name);
  Say(node()->FindChild("score"), std::to_string(data.Iq));
  Say(node()->FindChild("rank"), std::to_string(data.Rank));
  SetAvatar(node()->FindChild("avatarFigure"), data.Avatar);
}

void UserRankingCellView::OnUserClick() {
  if (onUserClick && Data != nullptr) onUserClick(Data->UserID);
}

// Rebuilds the rows in display order: the best players, then, if there are any, a header and the
// players around the user. Along the way it records where the player stands; userRank has a
// meaning only while userRankIndex is not -1.
void RankingScroller::LoadData(const Models::RankingModel& model) {
  rows.clear();
  RankingController::userRankIndex = -1;
  auto add = [this](const Models::UserModel& u, int index) {
    auto row = std::make_unique<UserData>();
    row->Name = u.username;
    // The cast drops any fraction, so 12.9 would be listed as 12.
    row->Iq = static_cast<int>(u.score);
    row->Rank = u.rank;
    row->AvatarColor = u.color;
    row->Avatar = u.AvatarItems;
    row->UserID = u.userId;
    rows.push_back(std::move(row));
    // A player who is in both parts is matched twice, and the later match, among the neighbours,
    // wins.
    if (IsMe(u.username)) {
      RankingController::userRankIndex = index;
      RankingController::userRank = u.rank;
    }
  };
  for (size_t i = 0; i < model.best.size(); ++i) add(model.best[i], static_cast<int>(i));
  if (!model.around_me.empty()) {
    rows.push_back(std::make_unique<HeaderData>());
    // The header takes an index of its own. With 10 best players it sits at 10 and the neighbours
    // start at 11, so userRankIndex matches the position in rows.
    const int first = static_cast<int>(model.best.size()) + 1;
    for (size_t j = 0; j < model.around_me.size(); ++j) add(model.around_me[j], first + static_cast<int>(j));
  }
  if (list != nullptr) list->ReloadData();
}

int RankingScroller::GetNumberOfCells(engine::RecyclingList&) {
  return static_cast<int>(rows.size());
}

// Sizes must follow the same row kinds as GetCellView: 106 for the header, 130 for a player. An
// index outside rows makes at() throw.
float RankingScroller::GetCellViewSize(engine::RecyclingList&, int dataIndex) {
  const UsersData* row = rows.at(static_cast<size_t>(dataIndex)).get();
  return dynamic_cast<const HeaderData*>(row) != nullptr ? 106.f : 130.f;
}

// Picks the cell template by the row's type. The static_cast further down holds because LoadData
// adds just two kinds of row and the header has already returned.
Node* RankingScroller::GetCellView(engine::RecyclingList& l, int dataIndex, int) {
  const UsersData* row = rows.at(static_cast<size_t>(dataIndex)).get();
  if (dynamic_cast<const HeaderData*>(row) != nullptr) return l.GetCellView(kHeaderRow);
  Node* cell = l.GetCellView(kUserRow);
  if (cell != nullptr)
    if (auto* view = cell->GetComponent<UserRankingCellView>())
      view->SetData(*static_cast<const UserData*>(row), onUserClick);
  return cell;
}

// ---- page

std::array<std::string, 4> RankingController::TimerParts(std::int64_t remaining) {
  // The order is seconds, minutes, hours, days, the same as TimerTexts. For example 93784 seconds
  // gives "4", "3", "2", "1". Numbers are not padded, and days do not wrap.
  return {std::to_string(remaining % 60), std::to_string(remaining / 60 % 60),
          std::to_string(remaining / 3600 % 24), std::to_string(remaining / 86400)};
}

// Returns false for any other shape or an impossible date, and writes out only on success, so the
// caller's value survives a failure.
bool RankingController::ParseWeekEnd(const std::string& text, Serial::DateTime& out) {
  // Exactly "yyyy-MM-ddTHH:mm", read as UTC.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
    return false;
  // Checks for digits first, because from_chars would accept a leading minus and stop quietly at a
  // later stray character. With at most four digits the value cannot overflow.
  auto num = [&text](size_t at, size_t len, int& v) {
    for (size_t i = at; i < at + len; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + at, text.data() + at + len, v);
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi)) return false;
  // February is allowed 29 days here; the leap-year test below then rejects the 29th in common
  // years. By that rule 2000 is a leap year and 1900 is not.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  const Serial::DateTime t = Serial::DateTime::FromCivil(y, mo, d, h, mi, 0);
  out = t;
  return true;
}

std::string RankingController::ScoreText(float score) {
  char buf[32];
  // Writes the shortest text that reads back as the same float: 30 gives "30" and 12.5 gives
  // "12.5". The buffer is not null-terminated, hence the string is built up to r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, score);
  return "با" + std::string(buf, r.ptr) + " امتیاز";
}

// Takes a zero-based place. Places within Helper::nums use its word; beyond the table the number
// is written out, one higher than the index.
std::string RankingController::PlaceTitle(int i) {
  const auto& nums = Helpers::Helper::nums;
  if (i >= 0 && i < static_cast<int>(nums.size())) return "نفر " + std::string(nums[static_cast<size_t>(i)]);
  return "نفر " + std::to_string(i + 1);
}

void RankingController::Bind(engine::Binder& b) {
  b("winner1", winners[0]);
  b("winner2", winners[1]);
  b("winner3", winners[2]);
  b("timerSeconds", TimerTexts[0]);
  b("timerMinutes", TimerTexts[1]);
  b("timerHours", TimerTexts[2]);
  b("timerDays", TimerTexts[3]);
  b("MoveItemBtn", MoveItemBtn);
  b("rankingBtnWeekly", rankingBtnWeekly);
  b("rankingBtnBests", rankingBtnBests);
  b("rewardDialog", rewardDialog);
  b("rewardContainer", rewardContainer);
  b("historiDialog", historiDialog);
  b("historyContainer", historyContainer);
  b("weeklyParts", weeklyParts);
  b("list", list);
  // These three parts are optional, so they are bound only where the scene has them, and code
  // using them tests for null.
  if (Ui::HasPart(node(), "emptyBoard")) b("emptyBoard", emptyBoard);
  if (Ui::HasPart(node(), "objLoading")) b("objLoading", objLoading);
  if (Ui::HasPart(node(), "container")) b("container", container);
}

// Connects the list to its scroller and gives the buttons their actions.
void RankingController::Start() {
  scroller.list = list;
  scroller.onUserClick = [this](int id) { OpenProfile(id, "FromRankingList"); };
  if (list != nullptr) list->delegate = &scroller;
  for (MessageController* d : {rewardDialog, historiDialog})
    if (d != nullptr && container != nullptr) d->node()->SetParent(container);
  if (rankingBtnWeekly != nullptr)
    rankingBtnWeekly->SetListener([this] {
      // The type must be set first, since GetRankingList reads it to build the request.
      SetRankingType(kWeekly);
      GetRankingList();
    });
  if (rankingBtnBests != nullptr)
    rankingBtnBests->SetListener([this] {
      SetRankingType(kAllTime);
      GetRankingList();
    });
  if (MoveItemBtn != nullptr) {
    MoveItemBtn->SetListener([this] { MoveToUserItem(); });
    // Stays hidden until RenderRankingList knows whether the player is on the board.
    MoveItemBtn->node()->SetActive(false);
  }
  auto bindButton = [](Node* n, Models::Function fn) {
    if (auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr) b->SetListener(std::move(fn));
  };
  bindButton(node()->FindDescendant("btn_prizes"), [this] { renderRewards(); });
  bindButton(node()->FindDescendant("btn_history"), [this] {
    // The dialog opens before the history has arrived; RankHistory closes it again if the request
    // fails and nothing is stored.
    if (historiDialog != nullptr) historiDialog->ShowCustomDialog();
    RankHistory();
  });
  // The close button is searched from the dialog's own node, so it is found even after the dialog
  // was moved under container.
  for (MessageController* d : {rewardDialog, historiDialog})
    if (d != nullptr) bindButton(d->node()->FindDescendant("btn_close"), [d] { d->CloseCustomDialog(); });
}

// Does nothing while no handler is set. The second argument tells the handler which part of the
// page the click came from.
void RankingController::OpenProfile(int userId, const char* from) {
  if (HomeController::openProfileDialog) HomeController::openProfileDialog(userId, from);
}

void RankingController::SetRankingType(std::string type) {
  rankingType = std::move(type);
  // The chosen tab stands out.
  const bool weekly = rankingType == kWeekly;
  // A tab is yellow when "is the weekly tab" equals "weekly is chosen". With all-time chosen, the
  // weekly tab compares true to false and turns violet, while the other compares false to false
  // and turns yellow.
  for (engine::Button* tab : {rankingBtnWeekly, rankingBtnBests})
    if (tab != nullptr)
      if (auto* img = tab->node()->GetComponent<engine::Image>())
        img->SetSprite((tab == rankingBtnWeekly) == weekly ? "UI/button_yellow" : "UI/button_violet");
}

void RankingController::ShowAllTime() {
  // Goes through the tab's button so that the type, the tab colours and the request change
  // together, as on a real press.
  if (rankingBtnBests != nullptr) rankingBtnBests->Click();
}

void RankingController::GetRankingList() {
  if (objLoading != nullptr) objLoading->SetActive(true);
  // The callbacks keep their own copy, because rankingType may change before the reply comes and
  // the reply must be stored under the type that was asked for.
  const std::string type = rankingType;
  WebServiceController<Models::RankingModel> ws;
  ws.Request(
      node(), "/user_management/ranking_list/?" + type, "GET", true,
      [this, type](long long, Models::RankingModel reply) {
        Models::GameData* gd = Store();
        if (gd == nullptr) return;
        (type == kWeekly ? gd->RankingWeekly : gd->RankingAll) = reply;
        // Saved before drawing, so the failure path below has a board to show next time.
        gd->Save();
        initializeRanking(reply);
      },
      [this, type](long long, std::string error, std::optional<Models::IQModel>) {
        if (objLoading != nullptr) objLoading->SetActive(false);
        if (Models::GameData* gd = Store()) {
          const Models::RankingModel stored = type == kWeekly ? gd->RankingWeekly : gd->RankingAll;
          // An empty best list counts as nothing stored, and the board is left as it was. The
          // connection message appears in both cases.
          if (!stored.best.empty()) initializeRanking(stored);
        }
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
        engine::LogWarning("Retrofit Error On GetRankingList:" + error);
      });
}

// Draws a board from the server or from the store. LoadData has to run before RenderRankingList,
// which reads the userRankIndex it sets.
void RankingController::initializeRanking(const Models::RankingModel& model) {
  if (objLoading != nullptr) objLoading->SetActive(false);
  scroller.LoadData(model);
  RenderRankingList(model.best);
  if (rankingType != kWeekly) {
    Ui::PlayAnimation(node(), "global");
    if (weeklyParts != nullptr) weeklyParts->SetActive(false);
    return;
  }
  Serial::DateTime end;
  if (!model.date_of_weekend.empty() && ParseWeekEnd(model.date_of_weekend, end)) {
    centuryBegin = end;
    // Each weekly board gets a new run number, which retires the count-down before it. If run 1 is
    // ticking when a second board sets 2, its next tick sees that 2 is not 1 and ends, so two
    // count-downs never write the same texts.
    const int run = ++timerRun_;
    // The tick holds a node reference instead of this and looks the component up again each
    // second, so it can stop when the page is gone.
    engine::NodeRef self(node());
    world()->StartSequence(node(), Every([self, run] {
                             Node* n = self.Get();
                             auto* rc = n != nullptr ? n->GetComponent<RankingController>() : nullptr;
                             if (rc == nullptr || rc->timerRun_ != run) return false;
                             rc->TimerWeekly();
                             // TimerWeekly raises timerRun_ when the week is over, so comparing
                             // again ends the sequence at once rather than a second later.
                             return rc->timerRun_ == run;
                           }),
                           "weekly count-down");
    Ui::PlayAnimation(node(), "Weekly");
    if (weeklyParts != nullptr) weeklyParts->SetActive(true);
    return;
  }
  // Both a missing and an unreadable date lead to the all-time board and the toast; only the
  // unreadable one is logged.
  if (!model.date_of_weekend.empty())
    engine::LogWarning("Ranking: the week's end \"" + model.date_of_weekend + "\" is not a date");
  ShowAllTime();
  MessageController::ShowToast(kNoLeague, 3);
}

// Fills the three winner places and the jump button. With two ranked players the third place is
// hidden.
void RankingController::RenderRankingList(const std::vector<Models::UserModel>& ranks, int) {
  if (emptyBoard != nullptr) emptyBoard->SetActive(ranks.empty());
  for (size_t i = 0; i < 3; ++i) {
    Node* slot = winners[i];
    if (slot == nullptr) continue;
    if (i >= ranks.size()) {
      slot->SetActive(false);
      continue;
    }
    slot->SetActive(true);
    const Models::UserModel& u = ranks[i];
    SetAvatar(slot->Child(0), u.AvatarItems);
    Say(slot->Child(1), u.username);
    // The id is copied for the click handler, because u refers to a list that may be gone by then.
    const int id = u.userId;
    auto open = [this, id] { OpenProfile(id, "FromTopPlayersInRankingPage"); };
    if (auto* b = slot->GetComponent<engine::Button>()) b->SetListener(open);
    if (Node* avatar = slot->Child(0))
      if (auto* b = avatar->GetComponent<engine::Button>()) b->SetListener(open);
  }
  if (MoveItemBtn == nullptr) return;
  // -1 means LoadData did not find the player among the rows, so there is nowhere to jump.
  if (userRankIndex == -1) {
    MoveItemBtn->node()->SetActive(false);
  } else {
    MoveItemBtn->node()->SetActive(true);
    Say(MoveItemBtn->node(), "برو به رتبه شما: " + std::to_string(userRank));
  }
}

// Runs once a second: refreshes the four texts, or ends the count-down and switches boards once
// the end has passed.
void RankingController::TimerWeekly() {
  const std::int64_t remaining =
      (centuryBegin.ticks - Serial::DateTime::UtcNow().ticks) / Serial::DateTime::kTicksPerSecond;
  // Compares ticks rather than the divided seconds: less than a second after the end, the division
  // still gives 0 and would look like time not yet over.
  if (centuryBegin.ticks < Serial::DateTime::UtcNow().ticks) {
    ++timerRun_;  // the ticks stop
    ShowAllTime();
    return;
  }
  const auto parts = TimerParts(remaining);
  for (size_t i = 0; i < 4; ++i)
    if (TimerTexts[i] != nullptr) TimerTexts[i]->SetText(parts[i]);
}

void RankingController::MoveToUserItem() {
  // Besides -1, an index beyond the cells the list currently has is refused.
  if (userRankIndex == -1 || list == nullptr || userRankIndex >= list->numberOfCells()) return;
  list->JumpToDataIndex(userRankIndex, 0.5f, 0.5f, false, engine::Ease::OutBack, 1);
}

// Builds the prize rows on the first opening and reuses them afterwards. They come from the stored
// weekly board, whichever tab is chosen.
void RankingController::renderRewards() {
  Models::GameData* gd = Store();
  if (gd == nullptr || rewardDialog == nullptr) return;
  if (!rewardsBuilt && rewardContainer != nullptr) {
    rewardsBuilt = true;
    const auto& rewards = gd->RankingWeekly.rewards;
    for (size_t i = 0; i < rewards.size(); ++i) {
      Node* row = world()->Instantiate(rewardRow, rewardContainer);
      if (row == nullptr) continue;
      Say(row->FindChild("title"), PlaceTitle(static_cast<int>(i)));
      if (Node* hl = row->FindChild("highlight")) hl->SetActive(i == 0);
      ShowReward(row->FindChild("slots"), rewards[i]);
    }
    // Lays out the new rows before the dialog is shown.
    world()->ForceLayout();
  }
  rewardDialog->ShowCustomDialog();
}

// Loads the past weeks once. The flag is set after a reply or when stored history is shown, so a
// failure with nothing stored leaves it false and the next opening asks again.
void RankingController::RankHistory() {
  if (historyBuilt) return;
  WebServiceController<std::vector<Models::EventHistoryModel>> ws;
  ws.Request(
      node(), "/event/ranking_history/?event=weekly", "GET", true,
      [this](long long, std::vector<Models::EventHistoryModel> reply) {
        if (Models::GameData* gd = Store()) {
          gd->EventHistory = reply;
          gd->Save();
        }
        historyBuilt = true;
        InitializeEventHistory(reply);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        Models::GameData* gd = Store();
        if (gd != nullptr && !gd->EventHistory.empty()) {
          historyBuilt = true;
          InitializeEventHistory(gd->EventHistory);
        } else if (historiDialog != nullptr) {
          historiDialog->CloseCustomDialog();
        }
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
        engine::LogWarning("Retrofit Error On GetRankingHistoryList:" + error);
      });
}

// Adds one block per past week. The block's first four children are the places and the fifth is
// its title, so their order matters.
void RankingController::InitializeEventHistory(const std::vector<Models::EventHistoryModel>& events) {
  if (historyContainer == nullptr) return;
  int k = 0;
  for (const Models::EventHistoryModel& week : events) {
    // Counted before the block is created, so a block that fails to appear does not shift the
    // titles of the weeks after it.
    ++k;
    Node* block = world()->Instantiate(historyBlock, historyContainer);
    if (block == nullptr) continue;
    Say(block->Child(4), std::to_string(k) + " هفته قبل");
    // A week shows at most four players; further ones are ignored.
    for (size_t j = 0; j < week.users.size() && j < 4; ++j) {
      Node* place = block->Child(j);
      if (place == nullptr) continue;
      const Models::UserModel& u = week.users[j];
      place->SetActive(true);
      const int id = u.userId;
      if (auto* b = place->GetComponent<engine::Button>())
        b->SetListener([this, id] { OpenProfile(id, "FromEventHistoryRanks"); });
      SetAvatar(place->FindChild("avatarFigure"), u.AvatarItems);
      Say(place->FindChild("name"), u.username);
      Say(place->FindChild("score"), ScoreText(u.score));
      // A player without a reward gets a default one, so ShowReward still sets every slot instead
      // of leaving the template's content.
      ShowReward(place->FindChild("reward"), u.reward.value_or(Models::RewardModel{}));
    }
    // Places the week did not fill stay empty.
    for (size_t j = week.users.size(); j < 4; ++j)
      if (Node* place = block->Child(j)) place->SetActive(false);
  }
  world()->ForceLayout();
}

// Makes the two components available by name. RankingScroller needs no entry, being a plain member
// of the page.
void RegisterRankingComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<RankingController>("RankingController");
  r.Register<UserRankingCellView>("UserRankingCellView");
}

}  // namespace Zekora::Controllers
