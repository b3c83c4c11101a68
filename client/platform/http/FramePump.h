#pragma once
// Drives HTTP clients from the engine's frame loop.
#include "client/platform/http/HttpClient.h"

namespace engine {
class World;
}

namespace Zekora::Platform {

// Polls `client` once per frame, before input, so an answer that arrived is seen by the
// sequences of that same frame. Asking again for the same client changes nothing. The client
// must outlive the world.
void PollEachFrame(engine::World& world, HttpClient& client);

}  // namespace Zekora::Platform
