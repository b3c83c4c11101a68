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
#include "tools/store-torture/LargeState.h"

using namespace Zekora::Models;
using namespace Zekora::Models::Samples;

namespace {

// Fills the typed model first, converts it to JSON once, then pads that JSON value directly. The
// result is the compact text that BM_DecodeInitialReply decodes.
std::string InitialReply() {
  InitialModel init;
  for (int i = 0; i < 16; ++i) init.miniGameTypes.push_back(MiniGame(i));
  // The member must hold a value before the arrow access below; userProfile, extraData and
  // challenge are set the same way.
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
      // Eight products fit inside the step of ten, so ids never collide: shelf 0 ends at 7, shelf
      // 1 starts at 10 and shelf 2 ends at 27.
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
    // The score drops by one as the rank grows: record 0 has 100.5 at rank 1, and from record 101
    // on it is negative.
    u.score = 100.5f - static_cast<float>(i);
    u.rank = i + 1;
    // A missing or null "records" entry becomes an array on the first push_back, so the table
    // needs no set-up.
    j["challenge"]["records"].push_back(Zekora::Serial::ToJson(u));
  }
  // The loop measured the text with this key still in it, so the returned reply can be slightly
  // shorter than the limit.
  j.erase("password");
  return j.dump();
}

// The state is built before the loop, so a pass times the rendering and the freeing of its string.
void BM_RenderStoreText(benchmark::State& state) {
  const GameData d = LargeState();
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
  const std::string text = LargeState().ToXmlText();
  for (auto _ : state) {
    // A fresh object for each pass keeps one load from starting on the data of the last; its
    // construction and destruction are timed too.
    GameData d;
    std::string error;
    if (!GameData::LoadFromText(text, d, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_ReadStoreText)->Unit(benchmark::kMillisecond);

void BM_SaveStoreToDisk(benchmark::State& state) {
  // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/norvane-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // This is a static member, set for the whole process and not just for `d`, so it has to be in
  // place before the first Save.
  GameData::path = std::string(tmpl) + "/data.xml";
  const GameData d = LargeState();
  for (auto _ : state) {
    std::string error;
    if (!d.Save(&error)) state.SkipWithError(error.c_str());
  }
  std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_SaveStoreToDisk)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The reply is built once, outside the timing; each pass decodes the same text into a new model.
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
