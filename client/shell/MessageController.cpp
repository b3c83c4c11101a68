/*
 * Shows dialogs, tooltips, warning lines and toasts by instantiating templates or, for custom
 * dialogs, by animating the node the component sits on. Dialog requests go through Enqueue: the
 * front entry of the static queue stands for the dialog on screen, and closing that dialog leads
 * to ReleaseQueue, which pops it and runs the next entry. An entry calls its Show method again
 * with calledFromQueue set. Calls with showImmediately neither join nor release the queue. Timed
 * work runs in sequences that hold NodeRefs and resolve them after waiting, because nodes can go
 * away in the meantime.
 */
#include "client/shell/MessageController.h"

#include <algorithm>
#include <memory>

#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/GameData.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/ShellUi.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using engine::NodeRef;
using engine::Vec2;

using namespace Ui;

namespace {

// Stops every button of a closing dialog, so a second tap during its closing animation
// cannot close it (and release the queue) twice.
void DisableButtons(Node* n) {
  if (n == nullptr) return;
  if (auto* b = n->GetComponent<engine::Button>()) b->interactable = false;
  for (size_t i = 0; i < n->childCount(); ++i) DisableButtons(n->Child(i));
}

// Both nodes are told to go before the queue moves on, so the next dialog is opened after this one
// has been dismissed. A node already gone, or an empty reference, is skipped.
engine::Sequence DestroyLater(NodeRef a, NodeRef b, double seconds, bool release) {
  co_await engine::Wait(seconds);
  if (Node* n = a.Get()) n->Destroy();
  if (Node* n = b.Get()) n->Destroy();
  if (release) MessageController::ReleaseQueue();
}

// Tells ShowToolTip which ancestors would arrange the tooltip as one more item of their stack.
bool HasStackLayout(const Node* n) {
  return n->GetComponent<engine::StackLayoutGroup>() != nullptr;
}

}  // namespace

// ---- queue -------------------------------------------------------------------------------

bool MessageController::Enqueue(bool calledFromQueue, bool showImmediately, NodeRef container,
                                const std::function<void()>& showFromQueue) {
  // A call that comes from the queue already has its entry at the front; adding another would show
  // the dialog twice.
  if (calledFromQueue || showImmediately) return false;
  // This comes before the push, so that a head that vanished does not make the new request wait
  // behind it.
  DropVanishedHead();
  messagesQueue.push_back([container, showFromQueue] {
    // A dialog whose screen is gone by its turn cannot be shown; let the next one in.
    if (!container) {
      ReleaseQueue();
      return;
    }
    showFromQueue();
  });
  // The entry stays in the queue even when the caller shows the dialog itself, and marks the
  // screen as taken. With an empty queue the size becomes 1 and the caller goes on; with one
  // dialog open it becomes 2 and the caller must return.
  return messagesQueue.size() > 1;
}

void MessageController::DropVanishedHead() {
  // The dialog at the head went away without being closed (its scene was left): it would
  // hold every later dialog back for good.
  if (messagesQueue.empty() || !headShown_ || headDialog_) return;
  // If others were waiting, this shows the next of them at once, and the request being added still
  // lines up behind it.
  ReleaseQueue();
}

// The flag is needed beside the reference: an empty reference alone could mean either that the
// head has not been shown yet or that its node is gone. DropVanishedHead acts only on the second
// case.
void MessageController::HeadShown(Node* dialog) {
  headDialog_ = NodeRef(dialog);
  headShown_ = true;
}

void MessageController::ReleaseQueue() {
  // The head's record is cleared before the next entry runs, because that entry calls HeadShown
  // for its own dialog and a later reset would wipe it.
  headShown_ = false;
  headDialog_ = NodeRef();
  if (!messagesQueue.empty()) messagesQueue.pop_front();
  if (!messagesQueue.empty()) {
    // Runs a copy: the entry may call ReleaseQueue itself, when its screen is gone or its template
    // fails, and that pops the stored function while it is still running.
    Function next = messagesQueue.front();
    next();
  }
}

// Waiting entries are dropped without being run, and a dialog already on screen is not closed by
// this.
void MessageController::ClearQueue() {
  messagesQueue.clear();
  headShown_ = false;
  headDialog_ = NodeRef();
}

// ---- alert and question dialogs ---------------------------------------------------------

Node* MessageController::OpenSimpleDialog(Node* container, bool showImmediately, const std::string& title,
                                          const std::string& message, Node*& background) {
  // Set first, so the caller gets null for the background on every failing path.
  background = nullptr;
  if (container == nullptr || container->world() == nullptr) {
    // Nowhere to show it: the dialogs waiting behind it go on.
    if (!showImmediately) ReleaseQueue();
    return nullptr;
  }
  engine::World& world = *container->world();

  background = world.Instantiate(kDarkBackground, container);
  if (background != nullptr)
    if (auto* img = background->GetComponent<engine::Image>()) img->SetEnabled(true);
  Node* dlg = world.Instantiate(kSimpleDialog, container);
  if (dlg == nullptr) {
    // Without the dialog nothing would ever take the dark background away, so it goes too, and a
    // queued request gives up its place.
    if (background != nullptr) background->Destroy();
    background = nullptr;
    if (!showImmediately) ReleaseQueue();
    return nullptr;
  }
  dlg->SetActive(true);
  // Recorded only once the dialog exists, so that DropVanishedHead can notice if it disappears
  // without being closed.
  if (!showImmediately) HeadShown(dlg);
  PlayAnimation(dlg, "show_dialog");
  SetText(dlg->FindDescendant("title"), title);
  SetText(dlg->FindDescendant("rtltxt_message"), message);
  return dlg;
}

void MessageController::ShowAlertDialog(Node* container, std::string title, std::string message,
                                        std::string buttonText, Function onButtonClick, bool calledFromQueue,
                                        bool showImmediately) {
  // The queued closure may run much later, so it keeps a NodeRef to the container and copies of
  // the texts and the callback rather than a raw pointer.
  NodeRef where(container);
  if (Enqueue(calledFromQueue, showImmediately, where,
              [=] { ShowAlertDialog(where.Get(), title, message, buttonText, onButtonClick, true, false); }))
    return;
  Node* background = nullptr;
  Node* dlg = OpenSimpleDialog(container, showImmediately, title, message, background);
  if (dlg == nullptr) return;

  if (Node* buttons = dlg->FindDescendant("buttons")) {
    // The template is shared with question dialogs and an alert has one choice, so the second
    // child of "buttons" is taken out.
    if (Node* cancel = buttons->Child(1)) {
      cancel->SetActive(false);
      cancel->Destroy();
    }
  }
  if (Node* ok = dlg->FindDescendant("btn_ok")) {
    if (auto* label = ok->Child(0) ? FirstText(ok->Child(0)) : nullptr) label->SetText(buttonText);
    if (auto* b = ok->GetComponent<engine::Button>()) {
      NodeRef bg(background), d(dlg);
      bool inQueue = !showImmediately;
      b->AddListener([bg, d, inQueue, onButtonClick] {
        // Closing starts before the callback. For a queued alert the queue is released 0.3 seconds
        // later, so a queued dialog that the callback asks for waits behind this one instead of
        // opening over it.
        CloseQuestionDialog(bg.Get(), d.Get(), inQueue);
        if (onButtonClick) onButtonClick();
      });
    }
  }
  dlg->world()->ForceLayout();
}

void MessageController::ShowQuestionDialog(Node* container, std::string title, std::string message,
                                           std::string positiveButtonText, std::string negativeButtonText,
                                           Function onPositiveButtonClick, Function onNegativeButtonCLick,
                                           bool closeDialogOnPositiveClick, bool calledFromQueue,
                                           bool showImmediately) {
  NodeRef where(container);
  if (Enqueue(calledFromQueue, showImmediately, where, [=] {
        ShowQuestionDialog(where.Get(), title, message, positiveButtonText, negativeButtonText,
                           onPositiveButtonClick, onNegativeButtonCLick, closeDialogOnPositiveClick, true,
                           false);
      }))
    return;
  Node* background = nullptr;
  Node* dlg = OpenSimpleDialog(container, showImmediately, title, message, background);
  if (dlg == nullptr) return;

  NodeRef bg(background), d(dlg);
  bool inQueue = !showImmediately;
  if (Node* cancel = dlg->FindDescendant("btn_cancel")) {
    if (auto* label = cancel->Child(0) ? FirstText(cancel->Child(0)) : nullptr)
      label->SetText(negativeButtonText);
    if (auto* b = cancel->GetComponent<engine::Button>())
      b->AddListener([bg, d, inQueue, onNegativeButtonCLick] {
        CloseQuestionDialog(bg.Get(), d.Get(), inQueue);
        if (onNegativeButtonCLick) onNegativeButtonCLick();
      });
  }
  if (Node* ok = dlg->FindDescendant("btn_ok")) {
    if (auto* label = ok->Child(0) ? FirstText(ok->Child(0)) : nullptr) label->SetText(positiveButtonText);
    if (auto* b = ok->GetComponent<engine::Button>())
      b->AddListener([bg, d, inQueue, onPositiveButtonClick, closeDialogOnPositiveClick] {
        // With closeDialogOnPositiveClick false the dialog stays open after the click and, if
        // queued, keeps its place at the head until something closes it.
        if (closeDialogOnPositiveClick) CloseQuestionDialog(bg.Get(), d.Get(), inQueue);
        if (onPositiveButtonClick) onPositiveButtonClick();
      });
  }
  dlg->world()->ForceLayout();
}

void MessageController::CloseQuestionDialog(Node* background, Node* dlg, bool isInQueue) {
  // With no dialog left to animate there is nothing to wait for: the background goes and the queue
  // is released at once.
  if (dlg == nullptr || dlg->world() == nullptr) {
    if (background != nullptr) background->Destroy();
    if (isInQueue) ReleaseQueue();
    return;
  }
  // The dark image is switched off immediately, while its node stays until DestroyLater removes it
  // together with the dialog.
  if (background != nullptr)
    if (auto* img = background->GetComponent<engine::Image>()) img->SetEnabled(false);
  DisableButtons(dlg);
  PlayAnimation(dlg, "hide_dialog");
  // The 0.3 seconds give "hide_dialog" time to play before the nodes are destroyed.
  dlg->world()->StartSequence(dlg, DestroyLater(NodeRef(background), NodeRef(dlg), 0.3, isInQueue),
                              "close dialog");
}

// ---- custom dialogs ---------------------------------------------------------------------

void MessageController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  dialogPath_ = ctx.String(j, "DialogGB", dialogPath_);
}

void MessageController::Bind(engine::Binder& b) {
  // A configured path wins over a part named DialogGB. When neither gives a panel, DialogGB stays
  // null and ResolvePanel falls back to the first child.
  if (!dialogPath_.empty()) {
    DialogGB = node()->Find(dialogPath_);
    if (DialogGB == nullptr)
      engine::LogWarning("MessageController on '" + node()->Path() + "': no panel at '" + dialogPath_ + "'");
  } else if (Ui::HasPart(node(), "DialogGB")) {
    b("DialogGB", DialogGB);
  }
}

Node* MessageController::ResolvePanel() const {
  if (DialogGB != nullptr) return DialogGB;
  return node()->Child(0);
}

void MessageController::ShowCustomDialog() {
  ShowCustomDialog(false, nullptr, false, nullptr);
}

void MessageController::ShowCustomDialog(bool calledFromQueue, Function onDialogLoad, bool showImmediately,
                                         Function insideAnimation) {
  NodeRef self(node());
  // The node must not be activated before this check, or a waiting dialog would appear over the
  // one on screen.
  if (Enqueue(calledFromQueue, showImmediately, self, [self, onDialogLoad, insideAnimation] {
        if (Node* n = self.Get())
          if (auto* mc = n->GetComponent<MessageController>())
            mc->ShowCustomDialog(true, onDialogLoad, false, insideAnimation);
      }))
    return;
  node()->SetActive(true);
  dialog = ResolvePanel();
  engine::World* w = world();
  if (dialog != nullptr && w != nullptr) {
    auto* group = dialog->GetComponent<engine::CanvasGroup>();
    if (group == nullptr) group = dialog->AddComponent<engine::CanvasGroup>();
    group->alpha = 0;
    // A close that is still running has tweens on the same panel; left alive, they would pull it
    // back towards transparent and small while it opens.
    w->tweens().Cancel(dialog);
    w->tweens().Fade(dialog, 1, 0.2f);
    // Starts oversized and stretched, and the elastic ease then settles it at its normal scale.
    dialog->rect.scale = {1.4f, 1.2f};
    w->tweens().Scale(dialog, {1, 1}, 1.0f).SetEase(engine::Ease::OutElastic);
  }
  // Remembered for CloseCustomDialog, which has to know whether this opening holds a place in the
  // queue.
  isInQueue = !showImmediately;
  isOpen = true;
  if (isInQueue) HeadShown(node());
  if (onDialogLoad) RunAfter(node(), 0.25, onDialogLoad, "dialog loaded");
  if (w != nullptr) w->ForceLayout();
}

// The node is hidden after 0.3 seconds, when the fade ends, but a queued dialog frees its place
// right away. The next one can therefore start opening while this one is still fading, unlike the
// simple dialogs, which release after their animation.
void MessageController::CloseCustomDialog(bool deleteAfterClose) {
  dialog = ResolvePanel();
  engine::World* w = world();
  if (dialog != nullptr && w != nullptr) {
    w->tweens().Cancel(dialog);
    if (dialog->GetComponent<engine::CanvasGroup>() == nullptr) dialog->AddComponent<engine::CanvasGroup>();
    w->tweens().Fade(dialog, 0, 0.3f).SetEase(engine::Ease::OutCircular);
    w->tweens().Scale(dialog, {0.8f, 0.8f}, 0.3f).SetEase(engine::Ease::OutCircular);
  }
  NodeRef self(node());
  // A dialog opened again before its closing ends stays open.
  RunAfter(
      node(), 0.3,
      [self] {
        Node* n = self.Get();
        auto* mc = n != nullptr ? n->GetComponent<MessageController>() : nullptr;
        if (mc != nullptr && !mc->isOpen) n->SetActive(false);
      },
      "hide dialog");
  if (deleteAfterClose)
    RunAfter(
        node(), 1.0,
        [self] {
          if (Node* n = self.Get()) n->Destroy();
        },
        "delete dialog");
  bool wasOpen = isOpen;
  isOpen = false;
  // Closing twice must not let two queued dialogs go.
  if (isInQueue && wasOpen) {
    // Both flags are cleared before the release, because the next entry may reopen this very
    // dialog and set them again; clearing them afterwards would undo that.
    isInQueue = false;
    ReleaseQueue();
  }
}

// Hides the node at once and leaves isOpen and the queue as they are. A dialog shown through the
// queue needs CloseCustomDialog to let the next one in.
void MessageController::Deactivate() {
  node()->SetActive(false);
}

// ---- connection, toasts, warnings -------------------------------------------------------

void MessageController::ShowCheckInternetConnection(Node* container, Function tryAgainAct) {
  // The retry alert is shown immediately, so it does not wait behind other dialogs. The icon below
  // appears with or without a retry action and removes itself after 3 seconds.
  if (tryAgainAct)
    ShowAlertDialog(container, "خطا در ارتباط", "فکر کنم به اینترنت متصل نیستی!", "ﺩﺪﺠﻣ ﺵﻼﺗ", tryAgainAct,
                    false, true);
  if (container == nullptr || container->world() == nullptr) return;
  if (Node* icon = container->world()->Instantiate(kNoConnectionIcon, container)) {
    NodeRef ref(icon);
    icon->world()->StartSequence(icon, DestroyLater(ref, NodeRef(), 3.0, false), "no connection icon");
  }
}

void MessageController::ShowToast(std::string message, float sec) {
  // No system toasts here: the message goes to the log and, where a presenter exists, on screen.
  engine::LogInfo(message);
  if (ToastPresenter* p = ToastPresenter::Current()) p->Show(message, sec);
}

void MessageController::ShowNotEnoughCoin(std::string_view GADesignEventID) {
  ShowToast("اینقدر سکه نداری که!", 3);
  engine::LogInfo("Not enough coin!");
  GameAnalytics::Design(GADesignEventID);
}

namespace {
// The fade-in runs inside the duration and the fade-out comes after it. With a duration of 2 the
// text is fully visible from 0.5 to 2 seconds and is destroyed at about 2.5.
engine::Sequence WarningLife(NodeRef ref, float duration) {
  Node* n = ref.Get();
  if (n == nullptr) co_return;
  engine::World* w = n->world();
  w->tweens().Fade(n, 1, 0.5f);
  co_await engine::Wait(duration);
  if ((n = ref.Get()) == nullptr) co_return;
  w->tweens().Fade(n, 0, 0.5f);
  co_await engine::Wait(0.5);
  if ((n = ref.Get()) != nullptr) n->Destroy();
}
}  // namespace

void MessageController::ShowWarningMessage(Node* container, std::string text, float duration,
                                           float fontSize) {
  if (container == nullptr || container->world() == nullptr) return;
  Node* w = container->world()->Instantiate(kWarningMessage, container);
  if (w == nullptr) return;
  if (auto* t = w->Child(0) ? FirstText(w->Child(0)) : nullptr) {
    t->SetText(std::move(text));
    t->style.fontSize = fontSize;
  }
  auto* group = w->GetComponent<engine::CanvasGroup>();
  if (group == nullptr) group = w->AddComponent<engine::CanvasGroup>();
  // Starts transparent, since WarningLife fades it in from here.
  group->alpha = 0;
  w->world()->StartSequence(w, WarningLife(NodeRef(w), duration), "warning message");
}

// ---- tooltips ---------------------------------------------------------------------------

namespace {

struct TooltipPlan {
  NodeRef tooltip, bubble, pointer, target, canvas;
  bool topPosition = true;
};

// Places the bubble above the target, or below it when there is no room or the caller wants it
// there, then moves bubble and pointer there and fades the tooltip in. Sizes are read only after
// two frames and a forced layout, once the new text is in place.
engine::Sequence PositionTooltip(TooltipPlan plan) {
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  Node* tip = plan.tooltip.Get();
  Node* bubble = plan.bubble.Get();
  Node* target = plan.target.Get();
  Node* canvas = plan.canvas.Get();
  if (tip == nullptr || bubble == nullptr || target == nullptr || canvas == nullptr) co_return;
  engine::World* w = tip->world();
  w->ForceLayout();

  Vec2 half = canvas->Size() * 0.5f;
  Vec2 tsize = target->Size();
  // The target's vertical middle, whatever its pivot: with a height of 100 and pivot.y 0 the
  // offset is +50, with pivot.y 1 it is -50.
  Vec2 anchor = ToSpace(target, {0, (0.5f - target->rect.pivot.y) * tsize.y}, canvas);
  Vec2 bsize = bubble->Size();

  float x = anchor.x;
  // Keeps 50 units to the canvas edge. With half.x 540, a bubble 400 wide and an anchor at 450,
  // the right side would need 700, so x becomes 290. The left check runs second, so it decides
  // when the bubble is too wide for both.
  if (x + bsize.x / 2 + 50 > half.x) x = half.x - bsize.x / 2 - 50;
  if (x - bsize.x / 2 - 50 < -half.x) x = bsize.x / 2 - half.x + 50;

  float y = anchor.y + bsize.y / 2 + tsize.y / 2 + 40;
  // Leaves 150 units free above the bubble. With half.y 960, an anchor at 700, a bubble 200 high
  // and a target 100 high, y is 890 and 890 + 100 + 150 passes 960, so the bubble goes below, at y
  // 550.
  bool below = y + bsize.y / 2 + 150 > half.y || !plan.topPosition;
  Node* pointer = plan.pointer.Get();
  if (below) {
    y = anchor.y - bsize.y / 2 - tsize.y / 2;
    if (pointer != nullptr)
      if (Node* arrow = pointer->Child(0)) {
        // The arrow turns round and moves up by the bubble's height plus 19, so that it points at
        // the target from below.
        arrow->rect.rotation = 180;
        arrow->rect.anchoredPosition.y += bsize.y + 19;
      }
  }
  Node* space = bubble->parent();
  Vec2 bubbleTo = ToSpace(canvas, {x, y}, space);
  w->tweens().MoveLocal(bubble, bubbleTo, 0.5f).SetEase(engine::Ease::OutBack);
  if (pointer != nullptr) {
    pointer->rect.sizeDelta.y = bsize.y;
    // The pointer uses the anchor's x, not the clamped one, so it stays in line with the target
    // even when the bubble was pushed sideways.
    Vec2 pointerTo = ToSpace(canvas, {anchor.x, y}, pointer->parent());
    w->tweens().MoveLocal(pointer, pointerTo, 0.5f).SetEase(engine::Ease::OutBack);
  }
  w->tweens().Fade(tip, 1, 0.2f).SetDelay(0.1f);
}

}  // namespace

Node* MessageController::ShowToolTip(engine::Component* owner, std::string text, Node* whereToShowToolTip,
                                     Node* container, bool isCloseble, Function onCloseTutorial,
                                     bool isTutorial, std::string tutorialKey, bool topPosition,
                                     std::string customToolTip) {
  if (container == nullptr || container->world() == nullptr || whereToShowToolTip == nullptr) return nullptr;
  engine::World& world = *container->world();
  Node* canvas = FindCanvas(whereToShowToolTip);
  Node* target = whereToShowToolTip;

  Node* tip =
      world.Instantiate(customToolTip.empty() ? kTooltip : std::string_view(customToolTip), container);
  if (tip == nullptr) return nullptr;
  if (!isTutorial) {
    if (auto* a = tip->GetComponent<engine::Animator>()) a->SetEnabled(false);
    if (auto* l = tip->GetComponent<engine::LegacyAnimation>()) l->Stop();
  }
  auto* group = tip->GetComponent<engine::CanvasGroup>();
  if (group == nullptr) group = tip->AddComponent<engine::CanvasGroup>();
  group->alpha = 0;

  // The tooltip covers the screen (its click catcher), whatever it ends up under.
  Vec2 screen = canvas->Size();
  tip->rect.anchorMin = tip->rect.anchorMax = {0.5f, 0.5f};
  tip->rect.sizeDelta = screen;
  tip->SetWorldPosition(canvas->LocalToWorld(
      {(0.5f - canvas->rect.pivot.x) * screen.x, (0.5f - canvas->rect.pivot.y) * screen.y}));

  Node* bubble = tip->Child(0);
  Node* pointer = tip->Child(1);
  Vec2 tsize = target->Size();
  Vec2 anchorWorld = target->LocalToWorld({0, (0.5f - target->rect.pivot.y) * tsize.y});
  if (bubble != nullptr) {
    // Bubble and pointer start at the target's middle, and PositionTooltip later moves them out
    // from there.
    bubble->SetWorldPosition(anchorWorld);
    if (auto* t = bubble->Child(0) ? FirstText(bubble->Child(0)) : nullptr) t->SetText(text);
  }
  if (pointer != nullptr) pointer->SetWorldPosition(anchorWorld);

  // The full-screen button and image are on only for a closable tooltip. Otherwise they would
  // catch the tap meant for the target, which is what closes the other kind.
  if (auto* b = tip->GetComponent<engine::Button>()) b->SetEnabled(isCloseble);
  if (auto* img = tip->GetComponent<engine::Image>()) img->SetEnabled(isCloseble);

  if (!isCloseble) {
    // The tooltip is moved under the target's nearest ancestor without a stack layout. If there is
    // none, it stays in the container.
    Node* follow = target->parent();
    while (follow != nullptr && HasStackLayout(follow)) follow = follow->parent();
    if (follow != nullptr) tip->SetParent(follow, -1, true);
  }

  Node* runner = owner != nullptr ? owner->node() : tip;
  TooltipPlan plan{NodeRef(tip),    NodeRef(bubble), NodeRef(pointer),
                   NodeRef(target), NodeRef(canvas), topPosition};
  world.StartSequence(runner, PositionTooltip(plan), "tooltip");

  NodeRef tipRef(tip);
  if (isCloseble) {
    if (auto* b = tip->GetComponent<engine::Button>())
      b->AddListener([tipRef] {
        if (Node* n = tipRef.Get()) n->Destroy();
      });
  } else if (auto* tb = target->GetComponent<engine::Button>()) {
    NodeRef targetRef(target), ownerRef(runner);
    // The listener's id is known only after AddListener returns, yet the listener needs it to
    // remove itself, so both share it through this pointer.
    auto listener = std::make_shared<int>(0);
    *listener =
        tb->AddListener([tipRef, targetRef, ownerRef, listener, onCloseTutorial, isTutorial, tutorialKey] {
          // The callback runs first and may destroy nodes, so the tooltip and target are looked up
          // again after it.
          if (onCloseTutorial) onCloseTutorial();
          if (Node* n = tipRef.Get()) n->Destroy();
          if (Node* t = targetRef.Get())
            if (auto* btn = t->GetComponent<engine::Button>()) btn->RemoveListener(*listener);
          if (isTutorial) {
            GameAnalytics::Design(Helpers::AnalyticsEvents::Tutorial2(tutorialKey));
            Models::GameData::ChangeExtraData(ownerRef.Get(), tutorialKey, "true", "add");
          }
        });
  }
  return tip;
}

void MessageController::CloseToolip(Node* toolTip) {
  if (toolTip != nullptr) toolTip->Destroy();
}

// ---- toasts -----------------------------------------------------------------------------

void ToastPresenter::Awake() {
  current_ = this;
}

void ToastPresenter::OnDestroy() {
  // Clears the pointer only if it is still this one, so a presenter that woke later stays current
  // when an older one is destroyed.
  if (current_ == this) current_ = nullptr;
}

namespace {
engine::Sequence ToastLife(NodeRef ref, float seconds) {
  Node* n = ref.Get();
  if (n == nullptr) co_return;
  n->world()->tweens().Fade(n, 1, 0.2f);
  // A toast stays at least half a second: asked for 0.1, it waits 0.5 and then fades for 0.3.
  co_await engine::Wait(std::max(0.5f, seconds));
  if ((n = ref.Get()) == nullptr) co_return;
  n->world()->tweens().Fade(n, 0, 0.3f);
  co_await engine::Wait(0.3);
  if ((n = ref.Get()) != nullptr) n->Destroy();
}
}  // namespace

void ToastPresenter::Show(const std::string& message, float seconds) {
  engine::World* w = world();
  if (w == nullptr) return;
  // One toast at a time, as on a phone: a new one replaces the old.
  for (size_t i = 0; i < node()->childCount(); ++i) node()->Child(i)->Destroy();
  Node* toast = w->Instantiate(MessageController::kToast, node());
  if (toast == nullptr) return;
  if (auto* t = FirstText(toast)) t->SetText(message);
  auto* group = toast->GetComponent<engine::CanvasGroup>();
  if (group == nullptr) group = toast->AddComponent<engine::CanvasGroup>();
  group->alpha = 0;
  w->StartSequence(toast, ToastLife(NodeRef(toast), seconds), "toast");
}

}  // namespace Zekora::Controllers
