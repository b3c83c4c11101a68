#pragma once
// A player's personal page (avatar, name, score, level, rank badge, match counts with a
// stacked pie, medals), the medal view it and other pages draw, and the player search.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/core/WebServiceController.h"
#include "client/core/models/Models.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace engine {
class Text;
class Image;
class Button;
class InputField;
class RawImage;
}  // namespace engine

namespace Zekora::Controllers {

class MessageController;

class MedalController : public engine::Behaviour {
 public:
  engine::RawImage* picture = nullptr;  // a picture medal's own picture
  engine::Image* level = nullptr;       // the level picture of a mini-game medal
  engine::Image* icon = nullptr;        // the mini-game's icon
  engine::Node* count = nullptr;        // badge with a number
  std::vector<std::string> medals = {"Social/Profile/medal_level_1", "Social/Profile/medal_level_2",
                                     "Social/Profile/medal_level_3"};

  // Which level picture (0-based, -1: none) and badge number (0: no badge) a medal shows.
  static std::pair<int, int> LevelAndBadge(const Models::MedalModel& medal, int levelPictures);
  static std::string TooltipText(const std::string& persianTitle, int total);
  void SetMedalProperties(const Models::MedalModel& medal, engine::Node* container);
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
};

class PersonalPageController : public engine::Behaviour {
 public:
  static constexpr const char* kMedalTemplate = "Social/Profile/Medal";
  engine::Image* Pies[3] = {nullptr, nullptr, nullptr};
  float GameInfos[4] = {0, 0, 0, 0};  // wins, draws and losses shares, total matches
  engine::Text* AllGamesText = nullptr;
  engine::Text* WinsText = nullptr;
  engine::Text* LosesText = nullptr;
  engine::Text* equalsText = nullptr;
  engine::Node* Medal = nullptr;
  engine::Text* MedalRankText = nullptr;
  engine::Node* RankBox = nullptr;
  engine::Text* RankText = nullptr;
  std::string woodMedal = "Social/Profile/rank_wood", bronzMedal = "Social/Profile/rank_bronze",
              silverMedal = "Social/Profile/rank_silver", goldMedal = "Social/Profile/rank_gold";
  engine::Node* medalsContainer = nullptr;
  engine::Node* editProfile = nullptr;
  engine::Node* avatar = nullptr;
  engine::Text* username = nullptr;
  engine::Text* score = nullptr;
  engine::Text* levelText = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* container = nullptr;
  // Leads to the profile editor's avatar tab; the profile editor installs it.
  static inline Models::Function openAvatarEditor;

  struct Badge {
    bool medal;  // the picture badge (else the plain rank box)
    std::string picture;
    bool greyNumber;
  };
  Badge RankBadge(int rank) const;

  void OpenProfileDialog(int userId, const std::string& fromWhere);
  void Render(const Models::PersonalModel& page);
  void OnCloseDialog();
  void OpenEditProfile();

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Close();
};

class UsersSearchingController : public engine::Behaviour {
 public:
  static constexpr const char* kRowTemplate = "Social/Profile/SearchRow";
  static constexpr const char* kTooShort = "حداقل سه کاراکتر وارد کنيد";
  static constexpr const char* kSearching = "در حال جستجو...";
  static constexpr const char* kNobody = "بازیکنی با این نام وجود نداره";
  engine::InputField* inputSearch = nullptr;
  engine::Text* textLoading = nullptr;
  engine::Node* resultList = nullptr;       // shown with results
  engine::Node* resultContainer = nullptr;  // the rows
  engine::Button* btnClearSearch = nullptr;
  engine::Node* container = nullptr;
  std::optional<WebServiceController<std::vector<Models::UserModel>>> webService;
  // Creates a friendly match against a player (extra game, paid with a video, rival's id);
  // the games list installs it.
  static inline std::function<void(bool, bool, int)> createNewGame;

  void Load();
  void GetUsersList();
  void ClearSearch();
  void OnUserItemClick(int userId);

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
};

void RegisterPersonalPageComponents();

}  // namespace Zekora::Controllers
