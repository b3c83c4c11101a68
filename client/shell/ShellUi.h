#pragma once
// Small screen helpers the shell's controllers share.
#include <string>
#include <string_view>

#include "client/core/models/Generic.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Text;
}

namespace Zekora::Controllers::Ui {

// Plays a named state of the node's animator (or clip of its legacy animation).
void PlayAnimation(engine::Node* n, std::string_view state);
// Sets the text of the node's own text component.
void SetText(engine::Node* n, const std::string& text);
// The node's text or, failing that, the first one below it.
engine::Text* FirstText(engine::Node* n);
// The root canvas: the ancestor named "Canvas", else the scene's "Canvas", else the screen.
engine::Node* FindCanvas(engine::Node* from);
// A point of `from`'s space in `to`'s space.
engine::Vec2 ToSpace(engine::Node* from, engine::Vec2 p, engine::Node* to);
// True when a screen part of this name exists below `self` or elsewhere in its scene, so an
// optional reference is bound only when the layout has it.
bool HasPart(const engine::Node* self, std::string_view name);
// Runs `fn` `seconds` later, unless `owner` is destroyed first.
void RunAfter(engine::Node* owner, double seconds, Models::Function fn, std::string label = {});

}  // namespace Zekora::Controllers::Ui
