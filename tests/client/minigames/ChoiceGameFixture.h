#pragma once
// A one-answer-per-question game loaded from its template, driven by a runner that also
// keeps which objects it was asked to mark right and wrong.
#include <string>
#include <vector>

#include "MiniGameTestSupport.h"
#include "client/shell/SmallControllers.h"
#include "engine/ui/button.h"

namespace minigame_test {

class MarkingRunner : public RecordingRunner {
 public:
  std::vector<std::vector<engine::Node*>> marked;  // per marking: the wrong ones, then the right ones
  std::vector<std::vector<engine::Node*>> markedRight;
  void ShowTrueAndFalseAnswer(std::vector<engine::Node*> falseObjs, std::vector<engine::Node*> trueObjs,
                              std::optional<float> pauseTime, std::function<void()> onFinish) override {
    marked.push_back(falseObjs);
    markedRight.push_back(trueObjs);
    RecordingRunner::ShowTrueAndFalseAnswer(std::move(falseObjs), std::move(trueObjs), pauseTime,
                                            std::move(onFinish));
  }
};

class ChoiceGameTest : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    Zekora::Controllers::RegisterShellComponents();
    marks.world = world.get();
    marks.holder = runner.holder;
  }
  // The template `name` started on one question per entry of `datas`.
  template <class T>
  T* Load(const std::string& name, const std::vector<std::string>& datas, int difficulty = 0) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/" + name, canvas);
    EXPECT_NE(n, nullptr) << name;
    if (n == nullptr) return nullptr;
    auto* game = n->GetComponent<T>();
    EXPECT_NE(game, nullptr) << name;
    if (game == nullptr) return nullptr;
    game->gameController = &marks;
    game->quizProgress = &marks;
    std::vector<QuestionModel> qs;
    for (size_t i = 0; i < datas.size(); ++i)
      qs.push_back({static_cast<int>(i) + 1, datas[i], false, false, 0});
    game->GoToGame(0, qs, {}, difficulty, 0, 0);
    world->Step(0);
    return game;
  }
  static bool Tap(engine::Node* n) {
    auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    return b != nullptr && b->Click();
  }

  MarkingRunner marks;
};

}  // namespace minigame_test
