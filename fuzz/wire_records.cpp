// Server replies as the client decodes them. The first byte picks the record (and whether
// the reply is one record or a list of them); the rest is the reply body.
// Checks: decoding never crashes, and a decoded record encodes to a reply that decodes
// to the same record (unless it holds an infinite float, which JSON cannot carry).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "client/core/models/Models.h"
#include "client/core/serial/Json.h"

namespace {

using namespace Zekora::Models;

template <class... T>
struct Records {
  static constexpr std::size_t kCount = sizeof...(T);
};

// Keep the order: the first byte of every file in the corpus indexes this list
// (fuzz/make-seeds writes the same order).
using Wire =
    Records<AvatarModel, AvatarItemModel, ConfigModel, InitialModel, ChallengeModel, RankingModel,
            EventHistoryModel, eventRewardsModel, IQModel, LoginModel, ReactionModel, SetModel, GameModel,
            SetTimeModel, RecordModel, ChooseMinigameModel, ChooseMiniGameModel2, MiniGameTypeModel,
            QuestionModel, ChangeMoneyModel, ComparisonModel, DropsAndBucketsModel, ArrowModel, ColorsModel,
            RPSDetails, SequentialCalculationsDetails, SwitchModel, TrashModel, FindWinnerModel,
            HamburgerModel, PairsDetails, SortNumberModel, ChooseMoreModel, MergeModel, SingleCardDetails,
            SpiderModel, DailyPrizeModel, ProductItemsModel, ProductModel, ProductsListModel, MedalModel,
            RewardModel, UserModel, InfoModel, GameInfo, PersonalModel, LevelUpModel, VersionModel>;

// Whether a decoded value holds an infinite float anywhere (numbers beyond the float range
// decode to one; JSON has no way to write it back).
struct FindInfinite {
  bool found = false;
  template <class M>
  void operator()(const Zekora::Serial::Field&, const M& member) {
    Walk(member);
  }
  template <class M>
  void Walk(const M& member) {
    namespace S = Zekora::Serial;
    if constexpr (std::is_same_v<M, float>) {
      found = found || !std::isfinite(member);
    } else if constexpr (S::IsOptional<M>::value) {
      if (member) Walk(*member);
    } else if constexpr (S::IsVector<M>::value) {
      for (const auto& item : member) Walk(item);
    } else if constexpr (S::Record<M>) {
      M::Visit(member, *this);
    }
  }
};

template <class T>
void Check(std::string_view body) {
  namespace S = Zekora::Serial;
  T value;
  std::string error;
  if (!S::Decode(body, value, error)) return;
  FindInfinite infinite;
  infinite.Walk(value);
  if (infinite.found) return;
  const std::string encoded = S::Encode(value);
  T again;
  if (!S::Decode(encoded, again, error)) {
    std::fprintf(stderr, "fuzz_wire_records: an encoded record does not decode: %s\n%s\n", error.c_str(),
                 encoded.c_str());
    std::abort();
  }
  if (S::Encode(again) != encoded) {
    std::fprintf(stderr, "fuzz_wire_records: a record changes on the way back:\n%s\n%s\n", encoded.c_str(),
                 S::Encode(again).c_str());
    std::abort();
  }
}

template <class... T>
void Pick(Records<T...>, std::size_t index, bool list, std::string_view body) {
  std::size_t i = 0;
  ((i++ == index ? (list ? Check<std::vector<T>>(body) : Check<T>(body)) : void()), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % (2 * Wire::kCount);
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  Pick(Wire{}, pick % Wire::kCount, pick >= Wire::kCount, body);
  return 0;
}
