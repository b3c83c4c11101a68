#pragma once
// The ranking page: the weekly league and the all-time board, each with a podium of the best
// three, a list of the best players and, below a separator, the players around this one; the
// week's count-down, its prize table and the winners of past weeks. Every board received is
// kept, so the page still draws when the server cannot be reached.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Models.h"
#include "client/core/serial/DateTime.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/recycling_list.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace Zekora::Controllers {

class MessageController;

using OnUserClick = std::function<void(int userId)>;

// One row of the list: a player, or the separator before the players around this one.
struct UsersData {
  virtual ~UsersData() = default;
};
struct UserData : UsersData {
  std::string Name;
  int Iq = 0;
  int Rank = 0;
  std::string AvatarColor;
  std::optional<Models::AvatarModel> Avatar;
  int UserID = 0;
};
struct HeaderData : UsersData {};

// A player row of the list.
class UserRankingCellView : public engine::Behaviour {
 public:
  static constexpr const char* kYou = " <size=25>(ﺎﻤﺷ)</size>";
  const UserData* Data = nullptr;
  std::function<void(int)> onUserClick;  // an OnUserClick
  void SetData(const UserData& data, std::function<void(int)> userClick);
  void OnUserClick();
  void Awake() override;

 private:
  UserData data_;
};

// The list's rows, handed to a recycling list.
class RankingScroller : public engine::RecyclingListDelegate {
 public:
  static constexpr const char* kUserRow = "Social/Ranking/UserRow";
  static constexpr const char* kHeaderRow = "Social/Ranking/HeaderRow";
  std::vector<std::unique_ptr<UsersData>> rows;
  engine::RecyclingList* list = nullptr;
  engine::Node* emptyBoard = nullptr;  // said when nobody is on the board's top yet
  OnUserClick onUserClick;

  // Builds the rows of a board and finds this player among them.
  void LoadData(const Models::RankingModel& model);
  int GetNumberOfCells(engine::RecyclingList& list) override;
  float GetCellViewSize(engine::RecyclingList& list, int dataIndex) override;
  engine::Node* GetCellView(engine::RecyclingList& list, int dataIndex, int cellIndex) override;
};

class RankingController : public engine::Behaviour {
 public:
  static constexpr const char* kWeekly = "weekly";
  static constexpr const char* kAllTime = "all";
  static constexpr const char* kNoLeague = "هیچ رویدادی در حال برگزاری نیست.";
  // The player's own row in the list (-1: not in it) and the rank it shows.
  static inline int userRankIndex = -1;
  static inline int userRank = 0;

  std::string rankingType = kWeekly;
  Serial::DateTime centuryBegin;
  bool rewardsBuilt = false;
  bool historyBuilt = false;
  std::string rewardRow = "Social/Ranking/RewardRow";
  std::string historyBlock = "Social/Ranking/HistoryWeek";

  engine::Node* winners[3] = {nullptr, nullptr, nullptr};
  engine::Text* TimerTexts[4] = {nullptr, nullptr, nullptr, nullptr};  // seconds, minutes, hours, days
  engine::Button* MoveItemBtn = nullptr;
  engine::Button* rankingBtnWeekly = nullptr;
  engine::Button* rankingBtnBests = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* container = nullptr;
  MessageController* rewardDialog = nullptr;
  engine::Node* rewardContainer = nullptr;
  MessageController* historiDialog = nullptr;
  engine::Node* historyContainer = nullptr;
  engine::Node* weeklyParts = nullptr;  // shown with the weekly board only
  engine::RecyclingList* list = nullptr;
  engine::Node* emptyBoard = nullptr;  // said when nobody is on the board's top yet
  RankingScroller scroller;

  void SetRankingType(std::string type);
  void GetRankingList();
  void initializeRanking(const Models::RankingModel& rankingList);
  void RenderRankingList(const std::vector<Models::UserModel>& ranks, int dataType = 0);
  void TimerWeekly();
  void MoveToUserItem();
  void renderRewards();
  void RankHistory();
  void InitializeEventHistory(const std::vector<Models::EventHistoryModel>& events);

  // The count-down's four texts for `remaining` seconds (seconds, minutes, hours, days).
  static std::array<std::string, 4> TimerParts(std::int64_t remaining);
  static bool ParseWeekEnd(const std::string& text, Serial::DateTime& out);
  static std::string ScoreText(float score);
  static std::string PlaceTitle(int i);

  void Bind(engine::Binder& b) override;
  void Start() override;

 private:
  void OpenProfile(int userId, const char* from);
  void ShowAllTime();
  int timerRun_ = 0;  // a new weekly board starts a new series of ticks
};

void RegisterRankingComponents();

}  // namespace Zekora::Controllers
