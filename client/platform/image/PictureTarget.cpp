#include "client/platform/image/PictureTarget.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "client/platform/http/FramePump.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/sequence/sequence.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"

namespace Zekora::Platform {

namespace {

using Slot = std::shared_ptr<std::shared_ptr<const DownloadedPicture>>;

void Put(engine::RawImage* target, const DownloadedPicture& picture, float fadeSeconds) {
  target->file = picture.file.string();
  engine::Node* node = target->node();
  if (fadeSeconds <= 0 || node == nullptr || node->world() == nullptr) return;
  float alpha = target->color.a;
  target->color.a = 0;
  node->world()->tweens().Value(node, 0, alpha, fadeSeconds, [target](float a) { target->color.a = a; });
}

// The latest ask still waiting for each target. A target that is given another address (a
// recycled list cell, a changed avatar) before an older picture arrives keeps the newer one:
// only the latest ask may fill it. Keys are only compared, never followed.
std::unordered_map<const engine::RawImage*, std::uint64_t>& LatestAsk() {
  static std::unordered_map<const engine::RawImage*, std::uint64_t> latest;
  return latest;
}
std::uint64_t nextAsk = 1;

// Forgets the target when the wait ends, also early (its node went away).
struct TicketGuard {
  ImageLoader* loader;
  ImageLoader::Ticket ticket;
  const engine::RawImage* target;
  std::uint64_t ask;
  ~TicketGuard() {
    loader->Cancel(ticket);
    auto it = LatestAsk().find(target);
    if (it != LatestAsk().end() && it->second == ask) LatestAsk().erase(it);
  }
};

engine::Sequence WaitForPicture(ImageLoader* loader, ImageLoader::Ticket ticket, Slot slot,
                                engine::RawImage* target, float fadeSeconds, std::uint64_t ask) {
  TicketGuard guard{loader, ticket, target, ask};
  // A named condition: a lambda capturing by value written inside the co_await expression
  // would be destroyed twice by the compiler we build with.
  auto arrived = [loader, ticket, slot] { return *slot != nullptr || !loader->Waiting(ticket); };
  co_await engine::WaitUntil(arrived);
  auto it = LatestAsk().find(target);
  const bool latest = it != LatestAsk().end() && it->second == ask;
  if (*slot != nullptr && latest) Put(target, **slot, fadeSeconds);
}

}  // namespace

void ShowPicture(ImageLoader& loader, engine::RawImage* target, const std::string& url, float fadeSeconds) {
  if (target == nullptr || target->node() == nullptr) return;
  auto slot = std::make_shared<std::shared_ptr<const DownloadedPicture>>();
  ImageLoader::Ticket ticket =
      loader.Load(url, [slot](std::shared_ptr<const DownloadedPicture> p) { *slot = p; });
  if (*slot != nullptr) {
    LatestAsk().erase(target);  // an older ask still on its way must not replace this one
    Put(target, **slot, fadeSeconds);
    return;
  }
  if (!loader.Waiting(ticket)) return;
  engine::Node* node = target->node();
  if (node->world() == nullptr) {
    loader.Cancel(ticket);
    return;
  }
  const std::uint64_t ask = nextAsk++;
  LatestAsk()[target] = ask;
  PollEachFrame(*node->world(), loader.client());
  node->world()->StartSequence(node, WaitForPicture(&loader, ticket, slot, target, fadeSeconds, ask),
                               "picture " + url);
}

}  // namespace Zekora::Platform
