#include "client/platform/http/FramePump.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"

namespace Zekora::Platform {

namespace {
struct HttpPump {
  std::vector<HttpClient*> clients;
  explicit HttpPump(engine::World& world) {
    world.AddFrameHook(engine::FramePhase::BeforeInput, [this](engine::World&, float) {
      // A poll may run callbacks that ask for another client to be polled: go by index.
      for (std::size_t i = 0; i < clients.size(); ++i) clients[i]->Poll();
    });
  }
};
}  // namespace

void PollEachFrame(engine::World& world, HttpClient& client) {
  auto& pump = world.Service<HttpPump>();
  if (std::find(pump.clients.begin(), pump.clients.end(), &client) == pump.clients.end()) {
    pump.clients.push_back(&client);
  }
}

}  // namespace Zekora::Platform
