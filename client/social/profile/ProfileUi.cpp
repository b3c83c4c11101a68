/*
 * Wraps engine calls on nodes, buttons and input fields so that a missing part is skipped, or read
 * as empty text, instead of being dereferenced. Dialogs that carry a MessageController open and
 * close through it, while other nodes are just switched on and off, and IsOpen reads the state by
 * the same split. Prizes go to the top bar or, without one, straight into the store, which is then
 * saved.
 */
#include "client/social/profile/ProfileUi.h"

#include "client/core/store/DataManager.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/home/Pages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"

namespace Zekora::Controllers::Profile {

using Project::Common::Controllers::DataManager;

void SetText(engine::Node* n, const std::string& text) {
  if (n != nullptr) Ui::SetText(n, text);
}

void SetActive(engine::Node* n, bool on) {
  if (n != nullptr) n->SetActive(on);
}

void SetInteractable(engine::Button* b, bool on) {
  if (b == nullptr) return;
  b->interactable = on;
  // A button that cannot be pressed now looks faded.
  if (auto* image = b->node()->GetComponent<engine::Image>()) image->SetAlpha(on ? 1.0f : 0.45f);
}

void SetInteractable(engine::InputField* f, bool on) {
  if (f != nullptr) f->interactable = on;
}

std::string TextOf(const engine::InputField* f) {
  return f != nullptr ? f->text() : std::string();
}

void Clear(engine::InputField* f) {
  if (f != nullptr) f->SetText("");
}

MessageController* DialogOf(engine::Node* dialog) {
  return dialog != nullptr ? dialog->GetComponent<MessageController>() : nullptr;
}

void OpenDialog(engine::Node* dialog) {
  if (auto* mc = DialogOf(dialog)) {
    // The isOpen test here and in CloseDialog makes a repeated call harmless: an open dialog is
    // not shown a second time.
    if (!mc->isOpen) mc->ShowCustomDialog(false, nullptr, true);
  } else if (dialog != nullptr) {
    dialog->SetActive(true);
  }
}

void CloseDialog(engine::Node* dialog) {
  if (auto* mc = DialogOf(dialog)) {
    if (mc->isOpen) mc->CloseCustomDialog();
  } else if (dialog != nullptr) {
    dialog->SetActive(false);
  }
}

bool IsOpen(engine::Node* dialog) {
  if (auto* mc = DialogOf(dialog)) return mc->isOpen;
  return dialog != nullptr && dialog->activeSelf();
}

size_t Length(const std::string& s) {
  size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, so C3 counts, A9 does not, and the
  // result is 1.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void SaveStore() {
  std::string error;
  // A failed save is only logged; the caller is not told.
  if (!DataManager::Current().Save(&error)) engine::LogError("Saving data.xml failed: " + error);
}

void Credit(engine::Node* owner, int coin, int xp, const std::string& itemId,
            MessageController* closedDialog) {
  if (owner == nullptr) return;
  if (auto* bar = FindInScene<TopBarController>(owner)) {
    owner->world()->StartSequence(
        owner, bar->ChangeUserCSX(coin, xp, 0, "Rewards", itemId, closedDialog, nullptr, 0), "credit");
    // Returning here keeps the fallback below from adding the same prize again.
    return;
  }
  auto& user = DataManager::Current().user;
  user.coin += coin;
  user.xp += xp;
  SaveStore();
}

}  // namespace Zekora::Controllers::Profile
