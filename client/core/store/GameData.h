#pragma once
// The whole client state in one object, kept in data.xml in the data folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/models/Models.h"
#include "client/core/serial/Fields.h"
#include "client/core/store/ExtraData.h"
#include "client/core/store/LocalDataModel.h"
#include "client/core/store/RemoteConfigModel.h"
#include "client/core/store/SavedMiniGameAverageModel.h"

namespace Zekora::Models {

struct GameData {
  static constexpr const char* kXmlName = "GameData";

  // Where Save and Load go: the data folder joined with "data.xml". Set by DataManager.
  static std::string path;

  InfoModel information;
  LocalDataModel localData;
  UserModel user;
  std::optional<ChallengeModel> challenge = ChallengeModel{};  // none when the server has no challenge
  RemoteConfigModel remoteConfigs;
  std::vector<std::vector<GameModel>> GameList;  // one inner list per group of the games list
  std::vector<EventHistoryModel> EventHistory;
  std::vector<ProductsListModel> Products;
  ConfigModel config;
  RankingModel RankingAll;
  RankingModel RankingWeekly;
  std::vector<MiniGameTypeModel> miniGameTypes;
  std::vector<std::string> gameRules;  // empty: the initial data has never loaded
  std::vector<SavedMiniGameAverageModel> savedMiniGameAverage;
  std::vector<int> friendlyGames;                       // friendly matches already announced
  std::vector<std::vector<AvatarItemModel>> AvatarObj;  // one inner list per avatar part

  // Writes the whole object to `path`, replacing the file only once the new text is safely on
  // disk. False (and the reason in `error`) when it could not be written.
  bool Save(std::string* error = nullptr) const;
  // Reads `path`; false when the file is missing, damaged or cut off.
  static bool Load(GameData& out, std::string& error);
  static bool LoadFromText(std::string_view text, GameData& out, std::string& error);
  // The text Save writes.
  std::string ToXmlText() const;

  // Marks one server-kept flag of the user (value "true", type "add" in practice), resending
  // after a growing pause until the server accepts it; it ends silently with `owner`.
  template <class Owner>
  static void ChangeExtraData(Owner* owner, const std::string& key, const std::string& value,
                              const std::string& type) {
    if (owner == nullptr || owner->world() == nullptr) return;
    owner->world()->StartSequence(owner, Store::ExtraDataSequence(owner, key, value, type),
                                  "add extra data " + key);
  }

  // The first catalogue entry whose id equals `id`, or whose brain type and mini-game type both
  // equal the given ones; -1 means "not given". nullptr when none matches.
  static MiniGameTypeModel* getMiniGameTypeInfo(int id, int brainType, int minigameType);
  static MiniGameTypeModel* getMiniGameTypeInfo(std::vector<MiniGameTypeModel>& list, int id, int brainType,
                                                int minigameType);

  template <class S, class V>
  static void Visit(S& s, V& v) {
    using Serial::Field;
    using Serial::kKeepEmpty;
    v(Field{"Information", nullptr}, s.information);
    v(Field{"LocalData", nullptr}, s.localData);
    v(Field{"User", nullptr}, s.user);
    v(Field{"challenge", nullptr}, s.challenge);
    v(Field{"RemoteConfigs", nullptr}, s.remoteConfigs);
    v(Field{"GameList", nullptr, kKeepEmpty}, s.GameList);
    v(Field{"EventHistory", nullptr, kKeepEmpty}, s.EventHistory);
    v(Field{"Products", nullptr, kKeepEmpty}, s.Products);
    v(Field{"Config", nullptr}, s.config);
    v(Field{"RankingAll", nullptr}, s.RankingAll);
    v(Field{"RankingWeekly", nullptr}, s.RankingWeekly);
    v(Field{"MiniGameTypes", nullptr, kKeepEmpty, "MiniGame"}, s.miniGameTypes);
    v(Field{"GameRules", nullptr, kKeepEmpty, "Rule"}, s.gameRules);
    v(Field{"MiniGamesAverages", nullptr, kKeepEmpty, "SavedMiniGameAverage"}, s.savedMiniGameAverage);
    v(Field{"FriendlyGames", nullptr, kKeepEmpty, "GameID"}, s.friendlyGames);
    v(Field{"AvatarObj", nullptr, kKeepEmpty}, s.AvatarObj);
  }
};

}  // namespace Zekora::Models
