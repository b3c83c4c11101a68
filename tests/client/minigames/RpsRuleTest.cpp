/*
 * Checks RightAnswer for each colour and hand against all three answers, then for hand values
 * outside the known three.
 */
#include <gtest/gtest.h>

#include "client/minigames/rps/RPSController.h"

namespace minigame_test {
namespace {

using Zekora::Controllers::RPSController;

TEST(RpsRule, BlueWantsTheHandThatBeatsItRedTheHandThatLoses) {
  constexpr int R = RPSController::Rock, P = RPSController::Paper, S = RPSController::Scissors;
  struct Case {
    bool blue;
    int shown, right;
  };
  const Case cases[] = {{true, R, P},  {true, P, S},  {true, S, R},
                        {false, R, S}, {false, P, R}, {false, S, P}};
  // Each answer is tried, so a rule that accepts a second one fails too: for blue shown R, only P
  // may compare equal.
  for (const Case& c : cases)
    for (int answer : {R, P, S})
      EXPECT_EQ(RPSController::RightAnswer(c.shown, c.blue) == answer, answer == c.right)
          << (c.blue ? "blue " : "red ") << c.shown << " answered " << answer;
  EXPECT_EQ(RPSController::RightAnswer(3, true), std::nullopt) << "an unknown hand has no right answer";
  EXPECT_EQ(RPSController::RightAnswer(-1, false), std::nullopt);
}

}  // namespace
}  // namespace minigame_test
