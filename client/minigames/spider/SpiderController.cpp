/*
 * Builds a ladder question on screen and judges the tap on it. RenderQuestion decodes the current
 * question and places the threads with their markers, then draws each line from the markers' world
 * positions, so the threads have to stand before any line is made. VerifyAnswer passes the verdict
 * to SubmitQuestionAnswer and sends the spider along the route that FindTruePath works out from
 * the same cobweb data. They share `question` and `allVertLines`, which are filled afresh for each
 * question.
 */
#include "client/minigames/spider/SpiderController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "client/core/serial/Json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;

namespace {
// Gap i lies between threads i and i + 1. A gap outside the list counts as having no strand, so it
// is never crossed.
bool Has(const std::vector<std::vector<int>>& cobweb, int gap, int level) {
  if (gap < 0 || gap >= static_cast<int>(cobweb.size())) return false;
  const auto& levels = cobweb[static_cast<size_t>(gap)];
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}
}  // namespace

// With three threads, cobweb {{0}, {1}}, a start on thread 0 and two levels, the points are {0,1},
// {1,1}, {1,2}, {2,2} and last {2,3}.
std::vector<SpiderController::PathPoint> SpiderController::FindTruePath(
    int numOfVertLine, const std::vector<std::vector<int>>& cobweb, int spiderPosition, int maxPosition) {
  std::vector<PathPoint> path;
  int p = spiderPosition;
  for (int k = 0; k < maxPosition; ++k) {
    // At most one strand is crossed per level. Without the `else`, the left test would run after
    // `p` has moved and take the spider straight back over the same strand.
    if (p < numOfVertLine - 1 && Has(cobweb, p, k)) {
      path.push_back({p, k + 1});
      p += 1;
      path.push_back({p, k + 1});
    } else if (p > 0 && Has(cobweb, p - 1, k)) {
      path.push_back({p, k + 1});
      p -= 1;
      path.push_back({p, k + 1});
    }
  }
  // The bottom marker is added even when no strand was met, so the path is never empty.
  path.push_back({p, maxPosition + 1});
  return path;
}

// The step is in whole degrees: four threads at 15 give 30 / 3 = 10, so the threads stand at -15,
// -5, 5 and 15.
float SpiderController::ThreadRotation(int e, int threads, int maxAngleDeg) {
  int gaps = threads - 1;
  int step = gaps > 0 ? (2 * maxAngleDeg) / gaps : 0;
  return static_cast<float>(-maxAngleDeg + step * e);
}

// A lone thread stands halfway, which also avoids dividing by zero gaps. Four threads from -300 to
// 300 stand at -300, -100, 100 and 300.
float SpiderController::ThreadX(int e, int threads, float x0, float x1) {
  int gaps = threads - 1;
  if (gaps <= 0) return (x0 + x1) / 2;
  return x0 + (x1 - x0) / static_cast<float>(gaps) * static_cast<float>(e);
}

// The rise keeps the sign of p2.x - p1.x, so `p1` must be the left end for an upward bow: (0, 0)
// and (200, 0) give (100, 20).
Vec2 SpiderController::StrandMiddle(Vec2 p1, Vec2 p2) {
  return {(p1.x + p2.x) / 2, (p2.x - p1.x) / 10 + (p1.y + p2.y) / 2};
}

std::array<Vec2, 2> SpiderController::FakePoints(Vec2 p1, Vec2 p2, int a) {
  // A smaller divisor lifts the gap higher, as a bowed strand is highest near its middle. Over a
  // width of 210, fifth 2 gives 10.5 and a lift of 20, while fifth 0 gives 24.5 and a lift of
  // about 8.6.
  float c = (std::fabs(static_cast<float>(a) - 2.5f) + 1) * 7;
  Vec2 d = p2 - p1;
  float fa = static_cast<float>(a);
  Vec2 g0{p1.x + d.x * fa / 5, p1.y + d.y * fa / 5 + d.x / c};
  Vec2 g1{p1.x + d.x * (fa + 1) / 5, p1.y + d.y * (fa + 1) / 5 + d.x / c};
  return {g0, g1};
}

// Both bounds are included, so any of the five fifths can be the missing one, and it is drawn anew
// for each broken strand.
std::array<Vec2, 2> SpiderController::CalculateFakePoints(Vec2 p1, Vec2 p2) {
  return FakePoints(p1, p2, std::uniform_int_distribution<int>(0, 4)(random));
}

void SpiderController::Bind(engine::Binder& b) {
  b("objBoundPoints", objBoundPoints);
  b("spider", spider);
  b("strands", strands);
}

void SpiderController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  maxAngle = ctx.Int(j, "maxAngle", maxAngle);
  vertLine = ctx.String(j, "vertLine", vertLine);
  marker = ctx.String(j, "marker", marker);
  threadY = ctx.Float(j, "threadY", threadY);
  strandColor_ = ctx.Colour(j, "strandColor", strandColor_);
  threadColor_ = ctx.Colour(j, "threadColor", threadColor_);
}

// Works only for threads already in `allVertLines`; an unknown thread or a missing marker gives a
// default Vec2 instead of failing.
Vec2 SpiderController::MarkerPosition(int thread, int marker) const {
  if (thread < 0 || thread >= static_cast<int>(allVertLines.size())) return {};
  engine::Node* column = allVertLines[static_cast<size_t>(thread)]->Child(0);
  engine::Node* m = column != nullptr ? column->Child(static_cast<size_t>(marker)) : nullptr;
  return m != nullptr ? m->WorldPosition() : Vec2{};
}

engine::Node* SpiderController::ThreadButton(int thread) const {
  if (thread < 0 || thread >= static_cast<int>(allVertLines.size())) return nullptr;
  return allVertLines[static_cast<size_t>(thread)]->Child(1);
}

// The line is stretched over `strands` before its points are converted, because they are stored in
// the line's own space.
engine::Node* SpiderController::MakeLine(const std::vector<Vec2>& worldPoints, bool curve) {
  engine::Node* line = strands->CreateChild(curve ? "curve" : "line");
  line->rect.anchorMin = {0, 0};
  line->rect.anchorMax = {1, 1};
  line->rect.sizeDelta = {0, 0};
  auto* drawer = line->AddComponent<engine::LineDrawer>();
  for (Vec2 p : worldPoints) drawer->points.push_back(line->WorldToLocal(p));
  drawer->smooth = curve;
  drawer->width = curve ? 7 : 5;
  drawer->color = curve ? strandColor_ : threadColor_;
  allInstances.push_back(line);
  return line;
}

void SpiderController::RenderQuestion() {
  allVertLines.clear();
  allInstances.clear();
  // Cleared before decoding, so after an unreadable question VerifyAnswer ignores taps instead of
  // judging them by the previous one.
  question.reset();
  if (currentQuestionNumber >= static_cast<int>(questions.size())) return;
  Models::SpiderModel model;
  std::string error;
  if (!Serial::Decode(questions[static_cast<size_t>(currentQuestionNumber)].data, model, error)) {
    engine::LogError("spider question " + std::to_string(currentQuestionNumber) + " unreadable: " + error);
    return;
  }
  question = model;
  const int n = static_cast<int>(model.cobwebPositions.size()) + 1;
  const int levels = model.maxPositions;
  float x0 = objBoundPoints->Child(0)->rect.anchoredPosition.x;
  float x1 = objBoundPoints->Child(1)->rect.anchoredPosition.x;

  for (int e = 0; e < n; ++e) {
    engine::Node* thread = world()->Instantiate(vertLine, node());
    if (thread == nullptr || thread->childCount() < 2) return;
    thread->SetName("thread_" + std::to_string(e + 1));  // each thread is found by its own path
    thread->SetActive(true);
    thread->rect.anchoredPosition = {ThreadX(e, n, x0, x1), threadY};
    thread->rect.rotation = ThreadRotation(e, n, maxAngle);
    engine::Node* button = thread->Child(1);
    button->rect.rotation = -thread->rect.rotation;  // the label stays upright
    if (auto* label = button->GetComponentInChildren<engine::Text>()) label->SetText(std::to_string(e + 1));
    if (auto* b = button->GetComponent<engine::Button>()) b->SetListener([this, e] { VerifyAnswer(e); });
    // Markers 0 (top) to L + 1 (bottom), evenly down the column.
    engine::Node* column = thread->Child(0);
    // The prefab may bring markers of its own, so only the shortfall is added: three levels need
    // five. The return on failure keeps the loop from running on without ever reaching its count.
    while (static_cast<int>(column->childCount()) < levels + 2)
      if (world()->Instantiate(marker, column) == nullptr) return;
    float h = column->Size().y;
    for (int k = 0; k < levels + 2; ++k) {
      engine::Node* m = column->Child(static_cast<size_t>(k));
      m->rect.anchorMin = m->rect.anchorMax = {0.5f, 1};
      // In a column 400 high with three levels, the markers sit at 0, -100, -200, -300 and -400
      // from the top.
      m->rect.anchoredPosition = {0, -h * static_cast<float>(k) / static_cast<float>(levels + 1)};
    }
    allVertLines.push_back(thread);
    allInstances.push_back(thread);
  }
  strands->SetAsLastSibling();
  for (int e = 0; e < n; ++e) MakeLine({MarkerPosition(e, 0), MarkerPosition(e, levels + 1)}, false);
  for (int i = 0; i + 1 < n; ++i) {
    for (int k : model.cobwebPositions[static_cast<size_t>(i)]) {
      // Level k is marker k + 1, the same shift FindTruePath uses, so the spider crosses where the
      // strand is drawn.
      Vec2 p1 = MarkerPosition(i, k + 1), p2 = MarkerPosition(i + 1, k + 1);
      MakeLine({p1, StrandMiddle(p1, p2), p2}, true);
    }
    if (static_cast<size_t>(i) < model.fakeCobwebPositions.size()) {
      for (int k : model.fakeCobwebPositions[static_cast<size_t>(i)]) {
        Vec2 p1 = MarkerPosition(i, k + 1), p2 = MarkerPosition(i + 1, k + 1);
        // Two stubs reach inward from the two threads and leave the chosen fifth open between
        // them.
        auto g = CalculateFakePoints(p1, p2);
        MakeLine({p1, g[0]}, true);
        MakeLine({p2, g[1]}, true);
      }
    }
  }
  if (model.spiderPosition >= 0 && model.spiderPosition < n) {
    spider->SetAsLastSibling();
    spider->SetWorldPosition(allVertLines[static_cast<size_t>(model.spiderPosition)]->WorldPosition());
    spider->SetActive(true);
  }
}

void SpiderController::VerifyAnswer(int buttonIndex) {
  if (!isEnabled || !question) return;
  engine::Node* right = ThreadButton(question->trueAnswer);
  engine::Node* tapped = ThreadButton(buttonIndex);
  Vec2 at = tapped != nullptr ? tapped->WorldPosition() : Vec2{};
  std::vector<engine::Node*> trueObjs, falseObjs;
  if (right != nullptr) trueObjs.push_back(right);
  if (tapped != nullptr) falseObjs.push_back(tapped);
  Models::SpiderModel model = *question;
  std::vector<Vec2> points;
  // The route is turned into world positions before the answer is submitted, so the walk itself no
  // longer needs the threads or the question.
  for (const PathPoint& p : FindTruePath(static_cast<int>(model.cobwebPositions.size()) + 1,
                                         model.cobwebPositions, model.spiderPosition, model.maxPositions))
    points.push_back(MarkerPosition(p.thread, p.marker));
  SubmitQuestionAnswer(buttonIndex == model.trueAnswer, trueObjs, falseObjs, at, allInstances, 1.5f);
  Run(Walk(std::move(points)), "spider walk");
}

engine::Sequence SpiderController::Walk(std::vector<Vec2> points) {
  if (points.empty()) co_return;
  // The whole walk takes 1.5 seconds however many points it has: five points get 0.3 seconds each.
  // The check above keeps an empty list from dividing by zero.
  const float step = 1.5f / static_cast<float>(points.size());
  for (Vec2 to : points) {
    // Read again for each leg, after the wait, so a leg starts where the spider really stands.
    Vec2 from = spider->WorldPosition();
    engine::Node* s = spider;
    world()->tweens().Value(spider, 0, 1, step, [s, from, to](float k) {
      s->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    });
    co_await engine::Wait(step);
  }
}

}  // namespace Zekora::Controllers
