#pragma once
// What a screen needs of an avatar figure: draw this avatar, or the placeholder when none.
#include <optional>

#include "client/core/models/Avatars.h"

namespace Zekora::Controllers {

class AvatarView {
 public:
  virtual ~AvatarView() = default;
  virtual void setAvatarItems(const std::optional<Models::AvatarModel>& avatar) = 0;
};

}  // namespace Zekora::Controllers
