#pragma once
// Small helpers the profile screen and its mobile-number dialog share.
#include <string>

#include "engine/core/node.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

namespace Zekora::Controllers {
class MessageController;
class TopBarController;
}  // namespace Zekora::Controllers

namespace Zekora::Controllers::Profile {

// Text of a node; nothing when the node is missing.
void SetText(engine::Node* n, const std::string& text);
void SetActive(engine::Node* n, bool on);
void SetInteractable(engine::Button* b, bool on);
void SetInteractable(engine::InputField* f, bool on);
std::string TextOf(const engine::InputField* f);
void Clear(engine::InputField* f);
// Opens or closes the scene dialog `dialog` (a node carrying a MessageController).
void OpenDialog(engine::Node* dialog);
void CloseDialog(engine::Node* dialog);
bool IsOpen(engine::Node* dialog);
MessageController* DialogOf(engine::Node* dialog);
// Number of characters (code points) of a UTF-8 text.
size_t Length(const std::string& s);
// Adds a prize to the player: through the top bar when this screen has one (animated unless
// `closedDialog` is given), else straight into the store.
void Credit(engine::Node* owner, int coin, int xp, const std::string& itemId,
            MessageController* closedDialog);
void SaveStore();

}  // namespace Zekora::Controllers::Profile
