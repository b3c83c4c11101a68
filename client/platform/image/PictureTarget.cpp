#include "client/platform/image/PictureTarget.h"

#include <memory>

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

// Forgets the target when the wait ends early (its node went away).
struct TicketGuard {
  ImageLoader* loader;
  ImageLoader::Ticket ticket;
  ~TicketGuard() { loader->Cancel(ticket); }
};

engine::Sequence WaitForPicture(ImageLoader* loader, ImageLoader::Ticket ticket, Slot slot, engine::RawImage* target,
                                float fadeSeconds) {
  TicketGuard guard{loader, ticket};
  // A named condition: a lambda capturing by value written inside the co_await expression
  // would be destroyed twice by the compiler we build with.
  auto arrived = [loader, ticket, slot] { return *slot != nullptr || !loader->Waiting(ticket); };
  co_await engine::WaitUntil(arrived);
  if (*slot != nullptr) Put(target, **slot, fadeSeconds);
}

}  // namespace

void ShowPicture(ImageLoader& loader, engine::RawImage* target, const std::string& url, float fadeSeconds) {
  if (target == nullptr || target->node() == nullptr) return;
  auto slot = std::make_shared<std::shared_ptr<const DownloadedPicture>>();
  ImageLoader::Ticket ticket = loader.Load(url, [slot](std::shared_ptr<const DownloadedPicture> p) { *slot = p; });
  if (*slot != nullptr) {
    Put(target, **slot, fadeSeconds);
    return;
  }
  if (!loader.Waiting(ticket)) return;
  engine::Node* node = target->node();
  if (node->world() == nullptr) {
    loader.Cancel(ticket);
    return;
  }
  PollEachFrame(*node->world(), loader.client());
  node->world()->StartSequence(node, WaitForPicture(&loader, ticket, slot, target, fadeSeconds), "picture " + url);
}

}  // namespace Zekora::Platform
