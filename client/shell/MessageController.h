#pragma once
// Every message the player sees: alert and question dialogs from the shared dialog template,
// the scene's own dialogs (custom dialogs), tooltips, the check-connection message, toasts
// and fading warning lines. Dialogs that would overlap wait in one queue shared by the whole
// run, so the player always sees one queued dialog at a time, in the order asked for.
#include <deque>
#include <string>
#include <string_view>

#include "client/core/models/Generic.h"
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace Zekora::Controllers {

using Models::Function;

class MessageController : public engine::Behaviour {
 public:
  // Templates.
  static constexpr std::string_view kDarkBackground = "Common/dark_background";
  static constexpr std::string_view kSimpleDialog = "Common/simple_dialog";
  static constexpr std::string_view kTooltip = "Common/Tooltip";
  static constexpr std::string_view kNoConnectionIcon = "Common/No_Connection_Icon";
  static constexpr std::string_view kWarningMessage = "Common/WarningMessage";
  static constexpr std::string_view kToast = "Common/Toast";

  // The panel animated when this custom dialog opens and closes; none: the first child.
  engine::Node* DialogGB = nullptr;
  // The panel resolved at the last open or close.
  engine::Node* dialog = nullptr;
  bool isOpen = false;
  // Shown through the queue: closing it lets the next one in.
  bool isInQueue = false;

  // Pending dialogs; the head entry is the dialog on screen.
  static inline std::deque<Function> messagesQueue;

  static void ShowAlertDialog(engine::Node* container, std::string title, std::string message,
                              std::string buttonText, Function onButtonClick, bool calledFromQueue = false,
                              bool showImmediately = false);
  static void ShowQuestionDialog(engine::Node* container, std::string title, std::string message,
                                 std::string positiveButtonText, std::string negativeButtonText,
                                 Function onPositiveButtonClick, Function onNegativeButtonCLick,
                                 bool closeDialogOnPositiveClick = true, bool calledFromQueue = false,
                                 bool showImmediately = false);
  static void CloseQuestionDialog(engine::Node* background, engine::Node* dialog, bool isInQueue);

  void ShowCustomDialog();
  // `insideAnimation` is accepted for callers that pass one; the opening is always the same.
  void ShowCustomDialog(bool calledFromQueue, Function onDialogLoad, bool showImmediately,
                        Function insideAnimation = nullptr);
  void CloseCustomDialog(bool deleteAfterClose = false);
  void Deactivate();

  static void ShowCheckInternetConnection(engine::Node* container, Function tryAgainAct);
  static void ShowToast(std::string message, float sec);
  static void ShowNotEnoughCoin(std::string_view GADesignEventID);
  static void ShowWarningMessage(engine::Node* container, std::string text, float duration, float fontSize);

  // A pointer bubble next to `whereToShowToolTip`. `owner` runs the positioning and stops it
  // when it goes; `customToolTip` is a template path (empty: the default tooltip).
  static engine::Node* ShowToolTip(engine::Component* owner, std::string text,
                                   engine::Node* whereToShowToolTip, engine::Node* container, bool isCloseble,
                                   Function onCloseTutorial, bool isTutorial, std::string tutorialKey,
                                   bool topPosition, std::string customToolTip = {});
  static void CloseToolip(engine::Node* toolTip);

  static void ClearQueue();
  // The dialog on screen was closed: drop it and show the next one waiting.
  static void ReleaseQueue();

  // "DialogGB": the path below this object of the panel to animate.
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;

 private:
  std::string dialogPath_;
  engine::Node* ResolvePanel() const;
  // Queue discipline: true when the caller must stop here because the dialog waits.
  static bool Enqueue(bool calledFromQueue, bool showImmediately, engine::NodeRef container,
                      const std::function<void()>& showFromQueue);
  static void DropVanishedHead();
  static void HeadShown(engine::Node* dialog);
  // Puts the simple dialog with its title and message over a dark background in `container`;
  // null (the queue released) when there is nowhere to show it.
  static engine::Node* OpenSimpleDialog(engine::Node* container, bool showImmediately,
                                        const std::string& title, const std::string& message,
                                        engine::Node*& background);
  // The queued dialog on screen, to notice when it goes away without being closed.
  static inline engine::NodeRef headDialog_;
  static inline bool headShown_ = false;
};

// Shows toasts on screen. One sits in the kept-across-scenes layer; toasts asked for while
// none exists are only logged.
class ToastPresenter : public engine::Behaviour {
 public:
  void Awake() override;
  void OnDestroy() override;
  void Show(const std::string& message, float seconds);
  static ToastPresenter* Current() { return current_; }

 private:
  static inline ToastPresenter* current_ = nullptr;
};

}  // namespace Zekora::Controllers
