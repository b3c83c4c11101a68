// Rock-paper-scissors quiz: a shown hand on a blue or red background.

#include "server/questions/generators.h"

namespace norvane::questions {

namespace gen {
Record rps(Rng& rng, int id) {
  return Record{{"id", id}, {"hand_type", rng.range(0, 2)}, {"color", rng.chance(1, 2)}};
}
}  // namespace gen

int rps_right_answer(int hand_type, bool blue) {
  if (hand_type < 0 || hand_type > 2) throw std::invalid_argument("unknown hand type");
  // 0 rock, 1 paper, 2 scissors: each hand is beaten by the next one round the circle.
  return blue ? (hand_type + 1) % 3 : (hand_type + 2) % 3;
}

}  // namespace norvane::questions
