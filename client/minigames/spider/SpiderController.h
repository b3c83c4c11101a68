#pragma once
// The spider ladder: threads side by side joined by cobweb strands, some broken. The spider
// walks down its thread, crossing every whole strand it meets; the player taps the thread
// where it will end.
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class SpiderController : public MultiQuestions {
 public:
  struct PathPoint {
    int thread = 0;
    int marker = 0;  // 0 top, levels at 1..L, L + 1 at the bottom
    bool operator==(const PathPoint&) const = default;
  };
  // The markers the spider visits, in order. A strand to the right wins over one to the left
  // at the same level; broken strands are not in `cobweb` and so are never crossed.
  static std::vector<PathPoint> FindTruePath(int numOfVertLine, const std::vector<std::vector<int>>& cobweb,
                                             int spiderPosition, int maxPosition);
  // Degrees of thread `e` of a fan of `threads`, spread from -maxAngle.
  static float ThreadRotation(int e, int threads, int maxAngle);
  // Anchored x of thread `e` between the two end anchors.
  static float ThreadX(int e, int threads, float x0, float x1);
  // The middle control point of a whole strand: it bows up by a tenth of its width.
  static engine::Vec2 StrandMiddle(engine::Vec2 p1, engine::Vec2 p2);
  // The two ends of the gap of a broken strand: fifth `a` (0..4) of it is missing.
  static std::array<engine::Vec2, 2> FakePoints(engine::Vec2 p1, engine::Vec2 p2, int a);

  int maxAngle = 15;
  engine::Node* objBoundPoints = nullptr;
  std::string vertLine = "MiniGames/Parts/SpiderThread";  // thread: child 0 markers, child 1 button
  std::string marker = "MiniGames/Parts/SpiderMarker";
  float threadY = 0;  // anchored y of every thread
  engine::Node* spider = nullptr;
  engine::Node* strands = nullptr;  // holds the straight lines and the curves
  std::optional<Models::SpiderModel> question;
  std::vector<engine::Node*> allVertLines;
  std::vector<engine::Node*> allInstances;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(int buttonIndex);
  // World position of marker `marker` of thread `thread` of the current question.
  engine::Vec2 MarkerPosition(int thread, int marker) const;
  engine::Node* ThreadButton(int thread) const;

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  std::array<engine::Vec2, 2> CalculateFakePoints(engine::Vec2 p1, engine::Vec2 p2);
  engine::Node* MakeLine(const std::vector<engine::Vec2>& worldPoints, bool curve);
  engine::Sequence Walk(std::vector<engine::Vec2> points);
  engine::Color strandColor_ = engine::Color::White();
  engine::Color threadColor_ = engine::Color::White();
};

}  // namespace Zekora::Controllers
