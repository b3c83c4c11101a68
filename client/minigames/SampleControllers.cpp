/*
 * Shows the least each flow needs: decode a question into a ComparisonModel, then report a fixed
 * result through the base class. No answer is checked, and the position reported is that of an
 * empty child made for it.
 */
#include "client/minigames/SampleControllers.h"

#include "client/core/serial/Json.h"
#include "engine/core/node.h"
#include "engine/core/world.h"

namespace Zekora::Controllers {

namespace {
std::optional<Models::ComparisonModel> Parse(const std::vector<Models::QuestionModel>& qs, size_t i) {
  // An index past the end gives no question; a negative number cast to size_t becomes huge and is
  // caught here too.
  if (i >= qs.size()) return std::nullopt;
  Models::ComparisonModel m;
  std::string error;
  if (!Serial::Decode(qs[i].data, m, error)) return std::nullopt;
  return m;
}
engine::Node* EmptyAt(engine::Node* parent) {
  return parent->CreateChild("answer");
}
}  // namespace

void MultiItemsSample::RenderMiniGame() {
  question = Parse(questions, 0);
}
void MultiItemsSample::VerifyAnswer() {
  SubmitQuestionAnswer(true, {}, {}, EmptyAt(node())->WorldPosition(), {}, std::nullopt);
}

void SampleController::RenderQuestion() {
  question = Parse(questions, static_cast<size_t>(currentQuestionNumber));
}
void SampleController::VerifyAnswer() {
  SubmitQuestionAnswer(true, {}, {}, EmptyAt(node())->WorldPosition(), {}, 1.0f);
}

void TargetPointSample::RenderMiniGame() {
  question = Parse(questions, 0);
}
void TargetPointSample::ScorePoint() {
  SubmitPoint(EmptyAt(node())->WorldPosition(), {});
}
void TargetPointSample::MakeMistake() {
  SubmitMistake();
}

}  // namespace Zekora::Controllers
