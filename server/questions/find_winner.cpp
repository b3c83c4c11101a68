// Find the winner: a deal of numbered cards, then one question about it whose answer is a
// player. Deals are drawn until the asked-for player is unique.

#include <algorithm>
#include <string>
#include <vector>

#include "server/questions/content.h"
#include "server/questions/generators.h"

namespace norvane::questions::gen {

namespace {

enum class Ask { HighestSum, LowestSum, HighestCard, MostRounds };

struct DealLevel {
  int players;
  int rounds;
  int top_card;
  std::vector<Ask> asks;
};
// Harder: more players, more rounds, bigger cards and questions that need more bookkeeping.
const std::array<DealLevel, 3> kDeal = {{
    {2, 3, 9, {Ask::HighestSum, Ask::LowestSum}},
    {3, 3, 10, {Ask::HighestSum, Ask::LowestSum, Ask::HighestCard}},
    {4, 4, 13, {Ask::HighestSum, Ask::LowestSum, Ask::HighestCard, Ask::MostRounds}},
}};

std::string_view text_of(Ask ask) {
  switch (ask) {
    case Ask::HighestSum:
      return content::kHighestSumQuestion;
    case Ask::LowestSum:
      return content::kLowestSumQuestion;
    case Ask::HighestCard:
      return content::kHighestCardQuestion;
    case Ask::MostRounds:
      return content::kMostRoundsQuestion;
  }
  return {};
}

// Index of the single best score, or -1 when the best is shared.
int unique_best(const std::vector<int>& score) {
  const auto best = std::max_element(score.begin(), score.end());
  if (std::count(score.begin(), score.end(), *best) != 1) return -1;
  return static_cast<int>(best - score.begin());
}

// The player the question asks for, or -1 when the deal does not single one out.
int answer(Ask ask, const std::vector<std::vector<int>>& rounds, int players) {
  std::vector<int> score(static_cast<std::size_t>(players), 0);
  for (const auto& round : rounds) {
    for (int p = 0; p < players; ++p) {
      const int card = round[static_cast<std::size_t>(p)];
      auto& s = score[static_cast<std::size_t>(p)];
      switch (ask) {
        case Ask::HighestSum:
          s += card;
          break;
        case Ask::LowestSum:
          s -= card;
          break;
        case Ask::HighestCard:
          s = std::max(s, card);
          break;
        case Ask::MostRounds:
          break;
      }
    }
    if (ask == Ask::MostRounds) {
      const int winner = unique_best(round);
      if (winner < 0) return -1;  // a drawn round would make the count ambiguous
      ++score[static_cast<std::size_t>(winner)];
    }
  }
  return unique_best(score);
}

}  // namespace

Record find_winner(Rng& rng, Difficulty d, int /*id*/) {
  const DealLevel& lv = by_difficulty(kDeal, d);
  const Ask ask = rng.pick(lv.asks);
  std::vector<std::string> names;
  for (int i : rng.sample(static_cast<int>(content::kPlayerNames.size()), lv.players))
    names.emplace_back(content::kPlayerNames[static_cast<std::size_t>(i)]);
  for (;;) {
    std::vector<std::vector<int>> rounds(static_cast<std::size_t>(lv.rounds));
    for (auto& round : rounds)
      for (int p = 0; p < lv.players; ++p) round.push_back(rng.range(1, lv.top_card));
    const int winner = answer(ask, rounds, lv.players);
    if (winner < 0) continue;
    return Record{{"player_names", names},
                  {"player_cards", rounds},
                  {"question_text", std::string(text_of(ask))},
                  {"choices", names},
                  {"true_answer", winner}};
  }
}

}  // namespace norvane::questions::gen
