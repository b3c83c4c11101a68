/*
 * Keeps one process-wide form sender in a function-local static, created on first use.
 */
#include "client/core/store/ServerForm.h"

namespace Zekora::Store {

FormSender& CurrentFormSender() {
  static FormSender sender;
  return sender;
}

void SetFormSender(FormSender sender) {
  CurrentFormSender() = std::move(sender);
}

}  // namespace Zekora::Store
