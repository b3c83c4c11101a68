#pragma once
// Tutorials for first-time players: for a tutorial key (the keys of the server-kept flags)
// either a full-screen spotlight overlay with a title, a text and a pointing hand next to
// the control to press ("old" style), or a pointer tooltip on that control ("new" style).
// The A/B value remoteConfigs.tutorialType picks the style and the texts.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/models/Config.h"
#include "client/core/models/Generic.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/button.h"

namespace Zekora::Controllers {

using Models::Function;

class TutorialController : public engine::Behaviour {
 public:
  enum class Type { ForceClick = 0, OptionalClick = 1, NoClick = 2 };

  static constexpr std::string_view kOverlay = "Common/tutorial_spot_light";
  static constexpr std::string_view kBlocker = "Common/emptyObject";
  static constexpr std::string_view kItemMissing = "The item can not be null with this type";
  static constexpr std::string_view kItemNotButton = "item must be a button";

  std::map<std::string, Models::TutorialModel> tutorials;   // "old" texts
  std::map<std::string, Models::TutorialModel> tutorials2;  // "new" texts
  std::vector<std::string> blockList;                       // always a full overlay
  // Keys of tutorials in progress, kept by the play runner and the match screen.
  static inline std::vector<std::string> activeTutorials;

  Models::TutorialModel selectedTutorial;
  engine::Event<> originalClickEvent;  // the target's own handlers while the overlay replaces them
  Function onClick;                    // stored, not used
  Function onCloseTutorial;
  engine::Node* tutorial = nullptr;  // the overlay
  engine::Node* container = nullptr;
  std::string tutorialKey;
  engine::Node* item = nullptr;
  Type type = Type::NoClick;
  bool showHand = false;
  bool clicked = false;
  float backAlpha = 0.7f;

  // Shows the tutorial of `tutorialKey` over `container`, pointing at `item` (none allowed
  // for NoClick), after `delay` seconds (old style); `onCloseTutorial` runs on dismissal.
  // Misuse of a click type is logged as an error and shows nothing.
  void ShowTutorial(engine::Node* container, engine::Node* item, Type type, std::string tutorialKey,
                    Function onClick, bool showHand, float delay, Function onCloseTutorial, float backAlpha);
  // Runs the target's own click handlers.
  void RunOriginalClickEvent();

  void FillTables();

 private:
  friend struct TutorialSteps;
  void ShowOld(float delay);
  void BuildOverlay();
  void Close(bool fromTarget);
  engine::NodeRef itemRef_, overlayRef_;
};

}  // namespace Zekora::Controllers
