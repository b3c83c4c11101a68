#pragma once

namespace engine {
class ComponentRegistry;
}

namespace Zekora::Controllers {

// The drops-and-buckets and switch-lanes games and the parts their templates attach.
void RegisterMovingObjectGames(engine::ComponentRegistry& r);

}  // namespace Zekora::Controllers
