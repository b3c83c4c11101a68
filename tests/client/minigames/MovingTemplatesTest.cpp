// The moving-object games' templates: every animated part is found, and the training
// animations really move what they show.
#include "MiniGameTestSupport.h"
#include "engine/ui/animator.h"

namespace minigame_test {
namespace {

class MovingTemplates : public MiniGameTest {};

// Instantiates each template, checks that its animation tracks point at existing nodes, and for
// the two training templates samples one part at two moments, then again two loops later.
TEST_F(MovingTemplates, EveryAnimatedPartExistsAndTheTrainingLoops) {
  struct Case {
    const char* path;
    const char* moving;     // a part the animation must move, "" for none
    double t1 = 0, t2 = 0;  // two moments of the loop at which it stands in different places
  };
  const Case cases[] = {
      {"MiniGames/TrainingPrefabs/DropsAndBucketsHelp", "drop", 0.4, 1.9},
      {"MiniGames/TrainingPrefabs/SwitchHelp", "ball", 0.3, 1.2},
      {"MiniGames/MainPrefabs/DropsAndBuckets", ""},
      {"MiniGames/MainPrefabs/Switch", ""},
      {"MiniGames/Parts/Drop", ""},
  };
  for (const Case& c : cases) {
    engine::Node* root = world->Instantiate(c.path, canvas);
    ASSERT_NE(root, nullptr) << c.path;
    std::vector<engine::Animator*> animators;
    // Held in a std::function because the lambda calls itself by name to walk the whole tree.
    std::function<void(engine::Node*)> collect = [&](engine::Node* n) {
      if (auto* a = n->GetComponent<engine::Animator>()) animators.push_back(a);
      for (size_t i = 0; i < n->childCount(); ++i) collect(n->Child(i));
    };
    collect(root);
    EXPECT_FALSE(animators.empty()) << c.path;
    // Targets are looked up from the node that holds the animator, not from the template's root.
    // An empty target passes without a lookup.
    for (auto* a : animators)
      for (const auto& [state, clip] : a->states)
        for (const auto& track : clip.tracks)
          EXPECT_TRUE(track.target.empty() || a->node()->Find(track.target) != nullptr)
              << c.path << " " << state << ": no part \"" << track.target << "\"";
    if (*c.moving != 0) {
      world->Step(0);
      engine::Node* part = root->Find(c.moving);
      ASSERT_NE(part, nullptr) << c.path;
      const double start = world->time();
      // Steps forward until t seconds after start and reads the position there. Time cannot go
      // back, so calls must come in rising order of t.
      auto at = [&](double t) {
        while (world->time() - start < t) world->Step(1.f / 60.f);
        return part->rect.anchoredPosition;
      };
      const double loop = 3.6;
      // The declarators run left to right. For the drop that means samples at 0.4, 1.9, 7.6 and
      // 9.1 seconds, the last two being the first two shifted by 7.2.
      engine::Vec2 a1 = at(c.t1), b1 = at(c.t2), a3 = at(c.t1 + 2 * loop), b3 = at(c.t2 + 2 * loop);
      EXPECT_GT((a1 - b1).Length(), 50) << c.path << ": the training shows no movement";
      EXPECT_GT((a3 - b3).Length(), 50) << c.path << ": it stopped instead of playing again";
      EXPECT_LT((a1 - a3).Length(), 5) << c.path << ": each time round is the same";
    }
    root->Destroy();
    world->Step(0);
  }
}

}  // namespace
}  // namespace minigame_test
