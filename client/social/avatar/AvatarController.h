#pragma once
// A player's cartoon brain put together from five pictures of the server's avatar catalogue:
// brain, eyes, glasses, moustache and mouth. The brain, glasses and moustache carry the
// player's colours; glasses and moustache are worn only when chosen.
#include <optional>
#include <string>

#include "client/shell/home/AvatarView.h"
#include "engine/core/component.h"

namespace engine {
class Node;
class RawImage;
}  // namespace engine

namespace Zekora::Controllers {

class AvatarController : public engine::Behaviour, public AvatarView {
 public:
  // The view's first child is the placeholder, its second the composed figure.
  engine::Node* placeholder = nullptr;
  engine::Node* figure = nullptr;
  engine::RawImage* brain = nullptr;
  engine::RawImage* eye = nullptr;
  engine::RawImage* glass = nullptr;
  engine::RawImage* mustache = nullptr;
  engine::RawImage* mouth = nullptr;

  // The address of a part's picture: the server's base address and the link without its
  // first two characters.
  static std::string PictureAddress(const std::string& link);

  void setAvatarItems(const std::optional<Models::AvatarModel>& avatar) override;
  void Awake() override;

 private:
  void Show(engine::RawImage* part, const std::string& link);
  static void Tint(engine::RawImage* part, const std::string& colour);
};

// Registers the avatar figure for templates and scenes.
void RegisterAvatarComponents();

}  // namespace Zekora::Controllers
