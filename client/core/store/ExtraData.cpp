#include "client/core/store/ExtraData.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "client/core/store/ServerForm.h"
#include "engine/core/log.h"

namespace Zekora::Store {

double ExtraDataPause(int failures) {
  double pause = kExtraDataFirstPause;
  for (int i = 1; i < failures && pause < kExtraDataLongestPause; ++i) pause *= 2;
  return std::min(pause, kExtraDataLongestPause);
}

engine::Sequence ExtraDataSequence(engine::Node* owner, std::string key, std::string value,
                                   std::string type) {
  for (int failures = 1;; ++failures) {
    const FormSender& send = CurrentFormSender();
    if (!send) {
      engine::LogError("Retrofit Error OnAddExtraData: no way to reach the server");
      co_return;
    }
    auto reply = std::make_shared<std::optional<FormReply>>();
    FormRequest request{
        kAddExtraDataPath, type == "add" ? "POST" : "PUT", true, {{"key", key}, {"value", value}}};
    send(owner, std::move(request), [reply](FormReply r) { *reply = std::move(r); });
    if (!reply->has_value()) {
      // A named condition: a lambda capturing by value written inside the co_await
      // expression would be destroyed twice by the compiler we build with.
      auto answered = [reply] { return reply->has_value(); };
      co_await engine::WaitUntil(answered);
    }
    if ((*reply)->ok) co_return;
    engine::LogError("Retrofit Error OnAddExtraData: " + (*reply)->error);
    // Resending at once would hammer a server that is down; the pause grows instead.
    co_await engine::Wait(ExtraDataPause(failures));
    value = "true";
    type = "add";
  }
}

}  // namespace Zekora::Store
