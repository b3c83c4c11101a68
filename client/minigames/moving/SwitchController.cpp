/*
 * Scrolls an endless track past a ball and turns its contacts into points and mistakes.
 * RenderMiniGame lays out the rows planned by PlanRows as children of lineList, and Update moves
 * only that parent. Rows that enter this node's trigger area go back on top through OnRowLeaving,
 * so the same nodes serve for the whole game. A press moves the ball between lanes, and
 * SwitchGameBallTriger passes its contacts to OnLineTrigger or OnStarTrigger. canMove gates
 * scrolling and presses; safeMode gates penalties.
 */
#include "client/minigames/moving/SwitchController.h"

#include <nlohmann/json.hpp>

#include "client/core/serial/Json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/body2d.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"

namespace Zekora::Controllers {

using engine::Vec2;

namespace {
// Used for both the drawn bar and its body, so what the ball hits matches what is seen.
constexpr float kLineHeight = 25;
}

std::vector<SwitchController::RowPlan> SwitchController::PlanRows(const Models::SwitchModel& m) {
  std::vector<RowPlan> rows;
  if (m.LinePos.empty()) return rows;
  size_t i = 0, j = 0;
  for (int a = 0; a <= m.LinePos.back(); ++a) {
    RowPlan row;
    if (i < m.LinePos.size() && a == m.LinePos[i]) {
      bool isLine = i < m.itemTypes.size() && m.itemTypes[i] == "line";
      row.type = isLine ? RowType::Line : RowType::Block;
      row.obstacle = static_cast<int>(i);
      ++i;
    } else if (j < m.Stars.size() && a == m.Stars[j]) {
      row.type = RowType::Star;
      row.star = static_cast<int>(j);
      ++j;
    }
    rows.push_back(row);
  }
  return rows;
}

// Ten rows 100 high fill 0 to 900; the first to leave goes to 1000, the second to 1100. The result
// is in the track's own space, so the scroll distance does not matter, but rows must be equally
// high and leave in order.
float SwitchController::RecycledY(float rowHeight, int recycled, int rows) {
  return rowHeight * static_cast<float>(recycled + rows);
}

void SwitchController::Bind(engine::Binder& b) {
  b("lineList", lineList);
  b("lineRight", lineRight);
  b("lineLeft", lineLeft);
  b("ball", ball);
}

void SwitchController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  TargetPoint::Load(j, ctx);
  line = ctx.String(j, "line", line);
  emptySpace = ctx.String(j, "emptySpace", emptySpace);
  star = ctx.String(j, "star", star);
  block = ctx.String(j, "block", block);
  laneTime = ctx.Float(j, "laneTime", laneTime);
  safeTime = ctx.Float(j, "safeTime", safeTime);
  starRegrowDelay = ctx.Float(j, "starRegrowDelay", starRegrowDelay);
}

void SwitchController::Start() {
  // Any press on the screen switches the lane.
  fingerListener_ = world()->input().onFingerDown.Add([this](Vec2) { ONClickScreen(); });
  if (auto* area = node()->GetComponent<engine::Trigger2D>())
    area->onEnter = [this](const engine::TriggerContact& c) {
      if (c.other != nullptr && c.other->parent() == lineList) OnRowLeaving(c.other);
    };
}

void SwitchController::OnDestroy() {
  // The listener captures this, so it must not outlive the component; -1 means none was added.
  if (fingerListener_ >= 0 && world() != nullptr) world()->input().onFingerDown.Remove(fingerListener_);
  fingerListener_ = -1;
}

void SwitchController::RenderMiniGame() {
  deletableObjects.clear();
  question.reset();
  numberofTriger = 0;  // the new track starts from its first row again
  if (questions.empty() || lineList == nullptr) return;
  Models::SwitchModel model;
  std::string error;
  if (!Serial::Decode(questions[0].data, model, error)) {
    engine::LogError("switch question unreadable: " + error);
    return;
  }
  question = model;
  // The last track left the list scrolled down; without this the new rows would start below their
  // places.
  lineList->rect.anchoredPosition = {0, 0};
  std::vector<RowPlan> plan = PlanRows(model);
  for (size_t a = 0; a < plan.size(); ++a) {
    const RowPlan& p = plan[a];
    const std::string& path = p.type == RowType::Line    ? line
                              : p.type == RowType::Block ? block
                              : p.type == RowType::Star  ? star
                                                         : emptySpace;
    engine::Node* row = world()->Instantiate(path, lineList);
    if (row == nullptr) return;
    row->SetName("row_" + std::to_string(a));
    row->SetActive(true);
    deletableObjects.push_back(row);
    if (p.type == RowType::Line && row->Child(0) != nullptr) {
      size_t i = static_cast<size_t>(p.obstacle);
      float width = i < model.LineSize.size() ? static_cast<float>(model.LineSize[i]) : 0;
      engine::Node* bar = row->Child(0);
      bar->rect.sizeDelta = {width, kLineHeight};
      // Mirroring the whole row puts its bar on the left side; a line with no entry in LineIsRight
      // stays as the template has it.
      if (i < model.LineIsRight.size() && !model.LineIsRight[i]) row->rect.scale.x = -1;
      if (auto* body = bar->GetComponent<engine::Body2D>()) body->SetSize({width, kLineHeight});
    }
    row->rect.anchoredPosition = {0, row->Size().y * static_cast<float>(a)};
    if (p.type == RowType::Star && row->Child(0) != nullptr) {
      // World x is copied because the star sits inside its row, not beside the lane nodes; its
      // height stays that of the row.
      engine::Node* lane = StarIsRight(p.star) ? lineRight : lineLeft;
      if (lane != nullptr) {
        engine::Node* s = row->Child(0);
        s->SetWorldPosition({lane->WorldPosition().x, s->WorldPosition().y});
      }
    }
  }
  if (ball != nullptr && ball->Child(0) != nullptr) ball->Child(0)->SetActive(true);
  canMove = true;
}

void SwitchController::Update(float dt) {
  if (!canMove || !question || lineList == nullptr) return;
  // Scaled by dt to keep the pace apart from the frame rate: speed 200 over 0.02 seconds moves the
  // track 4 down.
  lineList->rect.anchoredPosition.y -= question->speed * dt;
}

void SwitchController::ONClickScreen() {
  if (!canMove || ball == nullptr) return;
  engine::Node* lane = ballIsRight ? lineLeft : lineRight;
  if (lane == nullptr) return;
  auto& tw = world()->tweens();
  tw.Cancel(ball);
  tw.Move(ball, {lane->rect.anchoredPosition.x, ball->rect.anchoredPosition.y}, laneTime)
      .SetEase(engine::Ease::OutBack);
  // Flips at the press, not when the move ends, so a second press midway sends the ball back.
  ballIsRight = !ballIsRight;
}

void SwitchController::OnRowLeaving(engine::Node* row) {
  int rows = 0;
  // Counts live rows only; destroyed ones would push the recycled row too high and leave a gap.
  for (size_t i = 0; i < lineList->childCount(); ++i) rows += !lineList->Child(i)->destroyed();
  row->rect.anchoredPosition = {row->rect.anchoredPosition.x, RecycledY(row->Size().y, numberofTriger, rows)};
  numberofTriger += 1;
}

engine::Sequence SwitchController::SafeFor(float seconds) {
  co_await engine::Wait(seconds);
  if (auto* animator = ball != nullptr ? ball->GetComponent<engine::Animator>() : nullptr)
    animator->Play("default");
  safeMode = false;
}

void SwitchController::OnLineTrigger() {
  if (safeMode) return;
  // Set before the penalty is sent and held until SafeFor ends. With a safeTime of 2, a hit at 5
  // seconds costs, one at 6.5 does not, and from 7 on hits cost again.
  safeMode = true;
  if (auto* animator = ball != nullptr ? ball->GetComponent<engine::Animator>() : nullptr)
    animator->Play("wink");
  SubmitMistake();
  Run(SafeFor(safeTime), "safe after a hit");
}

void SwitchController::OnStarTrigger(engine::Node* s) {
  if (s == nullptr) return;
  auto& tw = world()->tweens();
  // A star already taken stays out of reach until it has grown back.
  if (tw.IsTweening(s) || s->rect.scale.x < 0.999f) return;
  SubmitPoint(s->WorldPosition(), deletableObjects);
  tw.Scale(s, {0, 0}, 0.1f).SetEase(engine::Ease::InQuart);
  // Held back by its delay while the star shrinks: with a delay of 3 the star is gone from 0.1
  // seconds and back at full size at 3.5.
  tw.Scale(s, {1, 1}, 0.5f).SetDelay(starRegrowDelay);
}

// Hides only the ball's child, which RenderMiniGame shows again; the ball node itself stays
// active.
void SwitchController::FinishMiniGame() {
  if (ball != nullptr && ball->Child(0) != nullptr) ball->Child(0)->SetActive(false);
  canMove = false;
}

// Sorts contacts by tag and ignores other tags. A star's node goes along because OnStarTrigger
// shrinks that very node.
void SwitchGameBallTriger::Start() {
  if (switchController == nullptr) switchController = node()->GetComponentInParent<SwitchController>();
  if (auto* body = node()->GetComponent<engine::Body2D>())
    body->onTriggerEnter = [this](const engine::TriggerContact& c) {
      if (switchController == nullptr) return;
      if (c.otherTag == "SwitchGame_Line")
        switchController->OnLineTrigger();
      else if (c.otherTag == "SwitchGame_Star")
        switchController->OnStarTrigger(c.other);
    };
}

}  // namespace Zekora::Controllers
