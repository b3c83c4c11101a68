/*
 * Turns a player's avatar data into a layered figure, or shows a placeholder when there is none.
 * Awake must run first, since it looks up the two child nodes and the figure's parts.
 * setAvatarItems then tints the parts and sends the links of those worn through PictureAddress to
 * the shared image loader. A part that was not found is skipped.
 */
#include "client/social/avatar/AvatarController.h"

#include "client/core/web/WebService.h"
#include "client/platform/image/PictureTarget.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/ui/image.h"

namespace Zekora::Controllers {

using engine::Node;

namespace {
engine::RawImage* Part(Node* figure, const char* name) {
  Node* n = figure != nullptr ? figure->FindChild(name) : nullptr;
  return n != nullptr ? n->GetComponent<engine::RawImage>() : nullptr;
}
void SetShown(engine::RawImage* part, bool shown) {
  if (part != nullptr) part->node()->SetActive(shown);
}
}  // namespace

void AvatarController::Awake() {
  placeholder = node()->Child(0);
  figure = node()->Child(1);
  brain = Part(figure, "brain");
  eye = Part(figure, "eye");
  glass = Part(figure, "glass");
  mustache = Part(figure, "mustache");
  mouth = Part(figure, "mouth");
}

// The length check keeps substr(2) from throwing on an empty or one-character link; "~/a.png"
// becomes the base address plus "a.png".
std::string AvatarController::PictureAddress(const std::string& link) {
  return Web::WebService::BASE_URL + (link.size() > 2 ? link.substr(2) : std::string());
}

void AvatarController::Show(engine::RawImage* part, const std::string& link) {
  if (part == nullptr || link.empty()) return;
  Platform::ShowPicture(Web::WebService::Images(), part, PictureAddress(link), 0);
}

// The "#" is added here, so colours are expected without it. The part keeps its own alpha, and
// empty or unparsable text leaves the old tint.
void AvatarController::Tint(engine::RawImage* part, const std::string& colour) {
  engine::Color c;
  if (part == nullptr || colour.empty() || !engine::ParseColorText("#" + colour, c)) return;
  part->color = {c.r, c.g, c.b, part->color.a};
}

void AvatarController::setAvatarItems(const std::optional<Models::AvatarModel>& avatar) {
  if (!avatar) {
    if (figure != nullptr) figure->SetActive(false);
    if (placeholder != nullptr) placeholder->SetActive(true);
    return;
  }
  if (placeholder != nullptr) placeholder->SetActive(false);
  if (figure != nullptr) figure->SetActive(true);
  const Models::AvatarModel& a = *avatar;
  Show(brain, a.BrainLink);
  Show(eye, a.EyeLink);
  if (a.Glass) {
    Tint(glass, a.GlassColor);
    SetShown(glass, true);
    Show(glass, a.GlassLink);
  } else {
    // Unworn glasses are only hidden; their picture is not requested.
    SetShown(glass, false);
  }
  Show(mouth, a.MouthLink);
  if (a.Mustache) {
    SetShown(mustache, true);
    Tint(mustache, a.MustacheColor);
    Show(mustache, a.MustacheLink);
  } else {
    SetShown(mustache, false);
  }
  Tint(brain, a.BrainColor);
}

void RegisterAvatarComponents() {
  engine::ComponentRegistry::Global().Register<AvatarController>("AvatarController");
}

}  // namespace Zekora::Controllers
