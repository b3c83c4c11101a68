/*
 * Builds one GameData in memory, with LargeState filling it in loops and taking catalogue entries
 * and avatars from the two helpers. The values set here come from constants and loop indexes, so
 * repeated calls agree on them; fields not set keep their defaults, and the torture pins the one
 * that depends on the clock. The torture then edits the first match of each list, the last item of
 * each avatar group and the first rule, so none of these may be empty.
 */
#pragma once
// A large local store as players grow one: 200 matches of four sets, the 16-game catalogue and
// 500 avatar items. The store benchmark measures it and the store torture saves it under kills.
#include <string>

#include "client/core/models/Models.h"
#include "client/core/store/GameData.h"

namespace Zekora::Models::Samples {

inline MiniGameTypeModel MiniGame(int i) {
  MiniGameTypeModel m;
  m.id = i + 1;
  m.name = "minigame_" + std::to_string(i);
  // The two types together number a four by four grid: i = 5 gives 2 and 2, and indexes 0 to 15
  // give each pair once.
  m.brainType = i % 4 + 1;
  m.miniGameType = i / 4 + 1;
  m.questionNumber = 10;
  m.persianName = "بازی شماره " + std::to_string(i);
  m.persianTitle = "عنوان بازی برای تمرین حافظه و دقت";
  m.wrongDelay = 0.5f;
  m.color1 = "FFAA00";
  m.color2 = "0055FF";
  m.unlockLevel = i;
  m.isUnlocked = i < 8;
  m.difficultyLevel = "normal";
  m.average_time = 12.345f + static_cast<float>(i);
  m.answeringTime = 4;
  return m;
}

inline AvatarModel Avatar(int i) {
  AvatarModel a;
  a.Brain = i % 7;
  a.BrainLink = "https://media.example.ir/avatar/brain/" + std::to_string(i % 7) + ".png";
  a.BrainColor = "EDC000";
  a.Eye = i % 5;
  a.EyeLink = "https://media.example.ir/avatar/eye/" + std::to_string(i % 5) + ".png";
  // Multiples of 3 leave Glass at its default, so the state holds avatars with and without it.
  if (i % 3) a.Glass = i % 3;
  a.Mouth = 2;
  a.MouthLink = "https://media.example.ir/avatar/mouth/2.png";
  return a;
}

inline GameData LargeState() {
  GameData d;
  d.user.username = "player_one";
  d.user.token = std::string(40, 'a');
  d.user.AvatarItems = Avatar(1);
  for (int i = 0; i < 16; ++i) d.miniGameTypes.push_back(MiniGame(i));
  // The lists must exist before the loop indexes them by g % 3; they end up with 67, 67 and 66
  // matches.
  d.GameList.resize(3);
  for (int g = 0; g < 200; ++g) {
    GameModel m;
    m.id = 1000 + g;
    m.turn = g % 2;
    // The same remainder picks the list below, so list 0 holds exactly the finished matches, the
    // ones given rewards.
    m.isFinished = g % 3 == 0;
    m.remindingTime = "23:15:07";
    m.firstPlayer = "player_one";
    m.secondPlayer = "rival_" + std::to_string(g);
    m.firstPlayerScore = g % 4;
    m.secondPlayerScore = 4 - g % 4;
    m.firstPlayerAvatar = Avatar(g);
    m.secondPlayerAvatar = Avatar(g + 1);
    m.firstPlayerId = 1;
    m.secondPlayerId = 2 + g;
    m.firstPlayerColor = "EDC000";
    m.secondPlayerColor = "00AAFF";
    m.user_rewards = g % 3 == 0 ? "coin:20,xp:10" : "";
    m.coin = 1500;
    m.currentSet = 4;
    for (int s = 0; s < 4; ++s) {
      SetModel set;
      // Unique across matches: match 2 has sets 8 to 11 and match 3 starts at 12.
      set.id = g * 4 + s;
      set.gameID = m.id;
      set.firstPlayerTime = 12.5f + static_cast<float>(s);
      set.secondPlayerTime = 14.25f + static_cast<float>(s);
      set.brainType = s + 1;
      set.miniGameType = 2;
      set.firstQuestionID = 5000 + s;
      // Gives reaction a value first, since the next line writes into it through the arrow.
      set.reaction = ReactionModel{};
      set.reaction->firstPlayer = "smile";
      set.difficultyLevel = "hard";
      set.answeringTime = 3.5f;
      m.sets.push_back(set);
    }
    d.GameList[static_cast<std::size_t>(g % 3)].push_back(std::move(m));
  }
  d.AvatarObj.resize(5);
  for (int i = 0; i < 500; ++i) {
    AvatarItemModel item;
    item.ID = i;
    item.Price = 50 * (i % 9);
    item.PriceType = "coin";
    item.Part = "part" + std::to_string(i % 5);
    item.URL = "https://media.example.ir/avatar/items/" + std::to_string(i) + ".png";
    item.Color = "AABBCC";
    d.AvatarObj[static_cast<std::size_t>(i % 5)].push_back(std::move(item));
  }
  for (int i = 0; i < 12; ++i) d.gameRules.push_back("قانون شماره " + std::to_string(i) + " برای بازی");
  return d;
}

}  // namespace Zekora::Models::Samples
