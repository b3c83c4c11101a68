// Speed of the local store and of the largest reply: a state of 200 matches of four sets, the
// 16-game catalogue and 500 avatar items rendered, read back and saved; a 50 KB initial-data
// reply decoded.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "client/core/models/Models.h"
#include "client/core/serial/Json.h"
#include "client/core/store/GameData.h"

using namespace Zekora::Models;

namespace {

MiniGameTypeModel MiniGame(int i) {
  MiniGameTypeModel m;
  m.id = i + 1;
  m.name = "minigame_" + std::to_string(i);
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

AvatarModel Avatar(int i) {
  AvatarModel a;
  a.Brain = i % 7;
  a.BrainLink = "https://media.example.ir/avatar/brain/" + std::to_string(i % 7) + ".png";
  a.BrainColor = "EDC000";
  a.Eye = i % 5;
  a.EyeLink = "https://media.example.ir/avatar/eye/" + std::to_string(i % 5) + ".png";
  if (i % 3) a.Glass = i % 3;
  a.Mouth = 2;
  a.MouthLink = "https://media.example.ir/avatar/mouth/2.png";
  return a;
}

GameData BigState() {
  GameData d;
  d.user.username = "player_one";
  d.user.token = std::string(40, 'a');
  d.user.AvatarItems = Avatar(1);
  for (int i = 0; i < 16; ++i) d.miniGameTypes.push_back(MiniGame(i));
  d.GameList.resize(3);
  for (int g = 0; g < 200; ++g) {
    GameModel m;
    m.id = 1000 + g;
    m.turn = g % 2;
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
      set.id = g * 4 + s;
      set.gameID = m.id;
      set.firstPlayerTime = 12.5f + static_cast<float>(s);
      set.secondPlayerTime = 14.25f + static_cast<float>(s);
      set.brainType = s + 1;
      set.miniGameType = 2;
      set.firstQuestionID = 5000 + s;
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

std::string InitialReply() {
  InitialModel init;
  for (int i = 0; i < 16; ++i) init.miniGameTypes.push_back(MiniGame(i));
  init.config = ConfigModel{};
  init.config->costOfChangingMiniGameSuggestion = {10, 20, 40};
  init.userProfile = UserModel{};
  init.userProfile->username = "player_one";
  init.userProfile->AvatarItems = Avatar(3);
  init.extraData = InfoModel{};
  for (int i = 0; i < 20; ++i)
    init.gameRules.push_back("قانون شماره " + std::to_string(i) + " از قوانین بازی نروین");
  for (int shelf = 0; shelf < 3; ++shelf) {
    ProductsListModel list;
    list.name = "قفسه " + std::to_string(shelf);
    for (int p = 0; p < 8; ++p) {
      ProductModel product;
      product.id = shelf * 10 + p;
      product.name = "بسته سکه " + std::to_string(p);
      product.icon = "https://media.example.ir/products/" + std::to_string(p) + ".png";
      product.strItems = R"({"coin":1000,"acc_amount":1.5,"acc_period":2})";
      product.price = 100 * p;
      list.products.push_back(product);
    }
    init.products.push_back(list);
  }
  init.challenge = ChallengeModel{};
  init.challenge->name = "چالش هفته";
  nlohmann::json j = Zekora::Serial::ToJson(init);
  // Fill the challenge's record table until the reply is 50 KB, as a busy week's would be.
  for (int i = 0; j.dump().size() < 50 * 1024; ++i) {
    UserModel u;
    u.username = "rank_" + std::to_string(i);
    u.AvatarItems = Avatar(i);
    u.score = 100.5f - static_cast<float>(i);
    u.rank = i + 1;
    j["challenge"]["records"].push_back(Zekora::Serial::ToJson(u));
  }
  j.erase("password");
  return j.dump();
}

void BM_RenderStoreText(benchmark::State& state) {
  const GameData d = BigState();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = d.ToXmlText();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderStoreText)->Unit(benchmark::kMillisecond);

void BM_ReadStoreText(benchmark::State& state) {
  const std::string text = BigState().ToXmlText();
  for (auto _ : state) {
    GameData d;
    std::string error;
    if (!GameData::LoadFromText(text, d, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_ReadStoreText)->Unit(benchmark::kMillisecond);

void BM_SaveStoreToDisk(benchmark::State& state) {
  char tmpl[] = "/tmp/norvane-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  GameData::path = std::string(tmpl) + "/data.xml";
  const GameData d = BigState();
  for (auto _ : state) {
    std::string error;
    if (!d.Save(&error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_SaveStoreToDisk)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_DecodeInitialReply(benchmark::State& state) {
  const std::string body = InitialReply();
  for (auto _ : state) {
    InitialModel init;
    std::string error;
    if (!Zekora::Serial::Decode(body, init, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(init);
  }
  state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_DecodeInitialReply)->Unit(benchmark::kMillisecond);

}  // namespace
