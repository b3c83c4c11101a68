#pragma once

namespace Zekora::Controllers {

// Registers the mini-game behaviours by name so their templates can attach them.
void RegisterMiniGameComponents();

}  // namespace Zekora::Controllers
