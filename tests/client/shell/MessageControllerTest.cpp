// The dialog queue, alert and question dialogs, custom dialogs, the check-connection
// message, warnings and toasts.
#include "ShellTestSupport.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace shell_test {
namespace {

using Zekora::Controllers::MessageController;
using Zekora::Controllers::ToastPresenter;

class MessageTest : public ShellTest {
 protected:
  // Gives the title only when exactly one dialog is shown. Otherwise it returns a text such as "<2
  // dialogs>", so a failed title comparison also tells how many there were.
  std::string ShownTitle() {
    auto dialogs = Shown("simple_dialog");
    if (dialogs.size() != 1) {
      // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for "<" + std::string.
      std::string count = "<";
      count += std::to_string(dialogs.size());
      count += " dialogs>";
      return count;
    }
    return TextOf(dialogs[0]->FindDescendant("title"));
  }
  engine::Node* Ok(engine::Node* dialog) { return dialog->FindDescendant("btn_ok"); }
};

TEST_F(MessageTest, QueuedAlertsAppearOneAtATimeInRequestOrder) {
  std::vector<std::string> pressed;
  // All three requests are made before any frame runs. Each action captures its title by value
  // because the loop variable is gone by the time the button is pressed.
  for (std::string t : {"A", "B", "C"})
    MessageController::ShowAlertDialog(canvas, t, "message " + t, "ok",
                                       [&pressed, t] { pressed.push_back(t); });
  Advance(0.1);
  EXPECT_EQ(ShownTitle(), "A");
  // The dialog on screen stays in the queue until it closes, so the size is 3 with A shown, not 2.
  EXPECT_EQ(MessageController::messagesQueue.size(), 3u);
  EXPECT_EQ(TextOf(Shown("simple_dialog")[0]->FindDescendant("rtltxt_message")), "message A");
  // An alert has only its positive button.
  EXPECT_TRUE(Shown("btn_cancel").empty());

  for (std::string next : {"B", "C"}) {
    ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
    // 0.4 s covers the 0.3 s closing animation and leaves time for the next dialog to appear.
    Advance(0.4);
    EXPECT_EQ(ShownTitle(), next);
  }
  ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
  Advance(0.4);
  EXPECT_TRUE(Shown("simple_dialog").empty());
  EXPECT_TRUE(Shown("dark_background").empty());
  EXPECT_TRUE(MessageController::messagesQueue.empty());
  EXPECT_EQ(pressed, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(MessageTest, ClosingAnimationRunsBeforeTheDialogGoes) {
  MessageController::ShowAlertDialog(canvas, "A", "m", "ok", nullptr);
  Advance(0.1);
  auto bg = Shown("dark_background");
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_TRUE(bg[0]->GetComponent<engine::Image>()->enabled());
  ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
  // The dimming goes at once; the dialog stays for its 0.3 s closing animation.
  EXPECT_FALSE(bg[0]->GetComponent<engine::Image>()->enabled());
  // Two samples around the 0.3 s end: at 0.2 s the dialog must still be there, at 0.35 s it must
  // be gone.
  Advance(0.2);
  EXPECT_EQ(Shown("simple_dialog").size(), 1u);
  Advance(0.15);
  EXPECT_TRUE(Shown("simple_dialog").empty());
}

TEST_F(MessageTest, SecondTapWhileClosingDoesNotSkipAQueuedDialog) {
  for (std::string t : {"A", "B", "C"}) MessageController::ShowAlertDialog(canvas, t, "m", "ok", nullptr);
  Advance(0.1);
  // The button pointer is kept because the dialog still exists while it closes. The first tap is
  // taken and the second refused; were both to advance the queue, B would be lost and only C left,
  // with a size of 1 instead of 2.
  engine::Node* ok = Ok(Shown("simple_dialog")[0]);
  EXPECT_TRUE(Click(ok));
  EXPECT_FALSE(Click(ok));
  Advance(0.4);
  EXPECT_EQ(ShownTitle(), "B");
  EXPECT_EQ(MessageController::messagesQueue.size(), 2u);
}

TEST_F(MessageTest, CheckConnectionShowsOverAQueuedDialogWithoutAdvancingTheQueue) {
  MessageController::ShowAlertDialog(canvas, "A", "m", "ok", nullptr);
  MessageController::ShowAlertDialog(canvas, "B", "m", "ok", nullptr);
  Advance(0.1);
  int retries = 0;
  // This message bypasses the queue: it opens while A is still up, and the size stays at 2 both
  // while it shows and after it closes.
  MessageController::ShowCheckInternetConnection(canvas, [&retries] { ++retries; });
  Advance(0.1);
  auto dialogs = Shown("simple_dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  // The queued dialog A comes first in the result and the connection message second.
  engine::Node* connection = dialogs[1];
  EXPECT_EQ(TextOf(connection->FindDescendant("title")), "خطا در ارتباط");
  EXPECT_EQ(TextOf(connection->FindDescendant("rtltxt_message")), "فکر کنم به اینترنت متصل نیستی!");
  // The button label is compared as shaped glyphs in visual order, while the title and message
  // above are compared in logical order.
  EXPECT_EQ(TextOf(Ok(connection)), "ﺩﺪﺠﻣ ﺵﻼﺗ");
  EXPECT_EQ(Shown("No_Connection_Icon").size(), 1u);
  EXPECT_EQ(MessageController::messagesQueue.size(), 2u);

  ASSERT_TRUE(Click(Ok(connection)));
  Advance(0.4);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(ShownTitle(), "A");  // B still waits
  EXPECT_EQ(MessageController::messagesQueue.size(), 2u);
  // The icon has its own timer, separate from the dialog. By now 0.1 + 0.4 + 2.7 = 3.2 s have
  // passed since the request, beyond its three seconds.
  Advance(2.7);
  EXPECT_TRUE(Shown("No_Connection_Icon").empty());
}

TEST_F(MessageTest, CheckConnectionWithoutRetryShowsOnlyTheIconForThreeSeconds) {
  // With no retry action there is nothing for a button to do, so no dialog is made. The icon is
  // sampled at 2.9 s, still shown, and at 3.1 s, gone.
  MessageController::ShowCheckInternetConnection(canvas, nullptr);
  Advance(0.1);
  EXPECT_TRUE(Shown("simple_dialog").empty());
  EXPECT_EQ(Shown("No_Connection_Icon").size(), 1u);
  Advance(2.8);
  EXPECT_EQ(Shown("No_Connection_Icon").size(), 1u);
  Advance(0.2);
  EXPECT_TRUE(Shown("No_Connection_Icon").empty());
}

TEST_F(MessageTest, QuestionDialogButtonsAndStayingOpenAfterThePositiveOne) {
  // Only a positive press with closeOnPositive false leaves the dialog open. The negative button
  // closes it even with that flag false, as the third row shows.
  struct Case {
    bool closeOnPositive;
    bool pressPositive;
    bool shownAfter;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "close on positive " << c.closeOnPositive << ", positive "
                                    << c.pressPositive);
    int yes = 0, no = 0;
    MessageController::ShowQuestionDialog(
        canvas, "Q", "sure?", "yes", "no", [&yes] { ++yes; }, [&no] { ++no; }, c.closeOnPositive);
    Advance(0.1);
    auto dialogs = Shown("simple_dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(TextOf(Ok(dialogs[0])), "yes");
    EXPECT_EQ(TextOf(dialogs[0]->FindDescendant("btn_cancel")), "no");
    ASSERT_TRUE(Click(dialogs[0]->FindDescendant(c.pressPositive ? "btn_ok" : "btn_cancel")));
    // One second is well past the closing animation, so a dialog still shown has really stayed
    // open and is not just on its way out.
    Advance(1.0);
    EXPECT_EQ(yes, c.pressPositive ? 1 : 0);
    EXPECT_EQ(no, c.pressPositive ? 0 : 1);
    EXPECT_EQ(Shown("simple_dialog").size(), c.shownAfter ? 1u : 0u);
    // A dialog left open keeps its place at the head of the queue.
    EXPECT_EQ(MessageController::messagesQueue.size(), c.shownAfter ? 1u : 0u);
    // The dialog left open is closed through its negative button, so the next row starts with an
    // empty queue and finds exactly one dialog.
    if (c.shownAfter) {
      ASSERT_TRUE(Click(Shown("simple_dialog")[0]->FindDescendant("btn_cancel")));
      Advance(0.4);
    }
  }
}

TEST_F(MessageTest, CustomDialogWaitsItsTurnOpensAndReleasesTheQueue) {
  // Unlike an alert, a custom dialog is a node that already exists on the canvas. Queuing it keeps
  // it inactive until its turn, when it is activated.
  engine::Node* custom = world->Instantiate("Common/ContactUs", canvas);
  ASSERT_NE(custom, nullptr);
  auto* mc = custom->GetComponent<MessageController>();
  ASSERT_NE(mc, nullptr);

  MessageController::ShowAlertDialog(canvas, "A", "m", "ok", nullptr);
  int loaded = 0;
  // The first callback runs after the opening, not at the request. The false after it asks for a
  // place in the queue; true would open the dialog at once.
  mc->ShowCustomDialog(
      false, [&loaded] { ++loaded; }, false, nullptr);
  MessageController::ShowAlertDialog(canvas, "B", "m", "ok", nullptr);
  Advance(0.1);
  EXPECT_FALSE(custom->activeSelf());
  EXPECT_FALSE(mc->isOpen);

  ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
  // The closing time of A plus one frame: just enough for the custom dialog to take its turn, and
  // too early for the loaded callback, which has run 0.3 s later.
  Advance(0.3 + 1.0 / 60);
  EXPECT_TRUE(custom->activeSelf());
  EXPECT_TRUE(mc->isOpen);
  EXPECT_TRUE(mc->isInQueue);
  EXPECT_TRUE(Shown("simple_dialog").empty());  // B waits behind the custom dialog
  EXPECT_EQ(loaded, 0);
  Advance(0.3);
  EXPECT_EQ(loaded, 1);
  // The panel settles at full size and opacity.
  Advance(1.0);
  EXPECT_NEAR(mc->dialog->rect.scale.x, 1.f, 1e-3);

  // The true argument has the node destroyed after closing. The queue is released by the call
  // itself, so B appears within 0.1 s while the custom dialog is still animating out. It is
  // inactive by 0.4 s and no longer found by 1.1 s.
  mc->CloseCustomDialog(true);
  mc->CloseCustomDialog(true);  // closing twice lets only one waiting dialog in
  EXPECT_FALSE(mc->isOpen);
  EXPECT_EQ(MessageController::messagesQueue.size(), 1u);
  Advance(0.1);
  EXPECT_EQ(ShownTitle(), "B");
  EXPECT_TRUE(custom->activeSelf());
  Advance(0.3);
  EXPECT_FALSE(custom->activeSelf());
  Advance(0.7);
  EXPECT_TRUE(Shown("ContactUs").empty());
  EXPECT_EQ(world->Find("Canvas/ContactUs"), nullptr);
}

TEST_F(MessageTest, SceneDialogsOpenAndCloseWithTheirPanel) {
  for (const char* path :
       {"Common/ContactUs", "Common/DeveloperOptions", "Common/LevelUpBack", "Common/NewGameUnLocked"}) {
    SCOPED_TRACE(path);
    engine::Node* d = world->Instantiate(path, canvas);
    ASSERT_NE(d, nullptr);
    // The path is built now because the node is destroyed before the lookup at the end of the
    // loop, when its name can no longer be read.
    const std::string where = "Canvas/" + d->name();
    auto* mc = d->GetComponent<MessageController>();
    ASSERT_NE(mc, nullptr);
    engine::Node* panel = d->FindChild("panel");
    ASSERT_NE(panel, nullptr);
    mc->ShowCustomDialog();
    EXPECT_EQ(mc->dialog, panel);
    // Starts stretched and clear, springs to its size and shows in 0.2 s.
    auto* group = panel->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    // No frame has run since the dialog was asked for, so these are the exact starting values that
    // ShowCustomDialog sets itself.
    EXPECT_FLOAT_EQ(panel->rect.scale.x, 1.4f);
    EXPECT_FLOAT_EQ(panel->rect.scale.y, 1.2f);
    EXPECT_FLOAT_EQ(group->alpha, 0.f);
    Advance(0.25);
    EXPECT_NEAR(group->alpha, 1.f, 1e-3);
    Advance(1.0);
    EXPECT_NEAR(panel->rect.scale.x, 1.f, 1e-3);
    mc->CloseCustomDialog(true);
    // Half way through the 0.3 s closing, both the size and the opacity must already have dropped,
    // so the panel is seen to animate rather than vanish.
    Advance(0.15);
    EXPECT_LT(panel->rect.scale.x, 0.95f);
    EXPECT_LT(group->alpha, 0.9f);
    Advance(1.0);
    EXPECT_EQ(world->Find(where), nullptr);
  }
}

TEST_F(MessageTest, ImmediateCustomDialogLeavesTheQueueAlone) {
  engine::Node* custom = world->Instantiate("Common/ContactUs", canvas);
  auto* mc = custom->GetComponent<MessageController>();
  MessageController::ShowAlertDialog(canvas, "A", "m", "ok", nullptr);
  MessageController::ShowAlertDialog(canvas, "B", "m", "ok", nullptr);
  // With the third argument true the dialog opens over the waiting alerts and is marked as not
  // queued. That mark matters on closing: releasing the queue here would drop A, though A was
  // never answered.
  mc->ShowCustomDialog(false, nullptr, true, nullptr);
  Advance(0.1);
  EXPECT_TRUE(mc->isOpen);
  EXPECT_FALSE(mc->isInQueue);
  // The false argument closes the dialog without asking for its node to be destroyed, so it could
  // be shown again.
  mc->CloseCustomDialog(false);
  Advance(0.5);
  EXPECT_EQ(ShownTitle(), "A");
  EXPECT_EQ(MessageController::messagesQueue.size(), 2u);
}

TEST_F(MessageTest, CustomDialogOpenedAgainWhileClosingStaysOpen) {
  engine::Node* custom = world->Instantiate("Common/ContactUs", canvas);
  auto* mc = custom->GetComponent<MessageController>();
  mc->ShowCustomDialog();
  Advance(0.5);
  mc->CloseCustomDialog(false);
  // Only 0.1 s into the closing animation, so its final step is still pending when the dialog is
  // opened again. The next check, 0.5 s later, lies past the moment when that step would have
  // hidden the node.
  Advance(0.1);
  mc->ShowCustomDialog();
  Advance(0.5);
  EXPECT_TRUE(mc->isOpen);
  EXPECT_TRUE(custom->activeSelf());
  Advance(1.0);
  EXPECT_NEAR(mc->dialog->rect.scale.x, 1.f, 1e-3);
}

TEST_F(MessageTest, DialogWhoseScreenWentAwayIsSkipped) {
  engine::Node* page = world->CreateNode("page", canvas);
  MessageController::ShowAlertDialog(canvas, "A", "m", "ok", nullptr);
  MessageController::ShowAlertDialog(page, "gone", "m", "ok", nullptr);
  MessageController::ShowAlertDialog(canvas, "C", "m", "ok", nullptr);
  Advance(0.1);
  // The parent of the second request goes away while that request is still waiting. When A closes,
  // the queue must pass over it and show C, leaving C as its single entry.
  page->Destroy();
  Advance(0.1);
  ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
  Advance(0.4);
  EXPECT_EQ(ShownTitle(), "C");
  EXPECT_EQ(MessageController::messagesQueue.size(), 1u);
}

TEST_F(MessageTest, DialogAskedForWithoutAScreenDoesNotHoldTheQueue) {
  // Both kinds of queued dialog are asked for without a parent. Neither may stay at the head of
  // the queue, where it would block B with nothing on screen to close.
  MessageController::ShowAlertDialog(nullptr, "nowhere", "m", "ok", nullptr);
  MessageController::ShowQuestionDialog(nullptr, "nowhere", "m", "yes", "no", nullptr, nullptr);
  MessageController::ShowAlertDialog(canvas, "B", "m", "ok", nullptr);
  Advance(0.1);
  EXPECT_EQ(ShownTitle(), "B");
  EXPECT_EQ(MessageController::messagesQueue.size(), 1u);
}

TEST_F(MessageTest, DialogThatVanishedWithItsScreenDoesNotHoldTheQueue) {
  struct Case {
    bool custom;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.custom ? "custom dialog" : "alert");
    // Each row starts from an empty queue, so an entry left by the row before cannot affect the
    // count.
    MessageController::ClearQueue();
    engine::Node* page = world->CreateNode("page", canvas);
    if (c.custom) {
      engine::Node* d = world->Instantiate("Common/ContactUs", page);
      d->GetComponent<MessageController>()->ShowCustomDialog();
    } else {
      MessageController::ShowAlertDialog(page, "A", "m", "ok", nullptr);
    }
    Advance(0.1);
    // Destroying the parent takes the open dialog with it, and no button or close call releases
    // the queue. The entry at its head is now stale and must be dropped for C to appear, for
    // alerts and custom dialogs alike.
    page->Destroy();  // the screen is left with its dialog still open
    Advance(0.1);
    MessageController::ShowAlertDialog(canvas, "C", "m", "ok", nullptr);
    Advance(0.1);
    EXPECT_EQ(ShownTitle(), "C");
    EXPECT_EQ(MessageController::messagesQueue.size(), 1u);
    ASSERT_TRUE(Click(Ok(Shown("simple_dialog")[0])));
    Advance(0.4);
  }
}

TEST_F(MessageTest, NotEnoughCoinsToastLogAndEvent) {
  // The capture has to exist before the call, since the toast text is looked for in the log. The
  // argument is the name of the analytics event, which must be counted exactly once.
  engine::LogCapture log;
  MessageController::ShowNotEnoughCoin("Help:FreezeTime:NotEnoughCoin");
  EXPECT_TRUE(log.Contains("اینقدر سکه نداری که!"));
  EXPECT_TRUE(log.Contains("Not enough coin!"));
  EXPECT_EQ(analytics.CountDesign("Help:FreezeTime:NotEnoughCoin"), 1u);
}

TEST_F(MessageTest, ToastShowsOnScreenWhereAPresenterExists) {
  // The layer is created without a parent, outside the canvas, so the searches below name it as
  // their root. Its presenter becomes the current one while it exists, and destroying the layer
  // clears that again.
  engine::Node* layer = world->Instantiate("Common/Toasts", nullptr);
  ASSERT_NE(layer, nullptr);
  Advance(0.05);
  ASSERT_EQ(ToastPresenter::Current(), layer->GetComponent<ToastPresenter>());
  MessageController::ShowToast("سلام", 2);
  Advance(0.1);
  auto toasts = Shown("Toast", layer);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(TextOf(toasts[0]), "سلام");
  // The toast was asked for with a length of 2 and is sampled 2.6 s after the request, by which
  // time it must have left.
  Advance(2.5);
  EXPECT_TRUE(Shown("Toast", layer).empty());
  layer->Destroy();
  Advance(0.05);
  EXPECT_EQ(ToastPresenter::Current(), nullptr);
  MessageController::ShowToast("only logged", 1);  // no presenter: nothing to crash on
}

TEST_F(MessageTest, WarningLineFadesInAndOutThenGoes) {
  // The 2 is the time and the 44 the font size. From the request, the line is fully opaque at 0.65
  // s, fading at 2.35 s and removed by 2.6 s.
  MessageController::ShowWarningMessage(canvas, "careful", 2, 44);
  Advance(0.05);
  auto lines = Shown("WarningMessage");
  ASSERT_EQ(lines.size(), 1u);
  auto* text = lines[0]->GetComponentInChildren<engine::Text>();
  EXPECT_EQ(text->text(), "careful");
  EXPECT_FLOAT_EQ(text->style.fontSize, 44);
  auto* group = lines[0]->GetComponent<engine::CanvasGroup>();
  Advance(0.6);
  EXPECT_NEAR(group->alpha, 1.f, 1e-3);
  Advance(1.7);  // 2.35 s: fading out
  EXPECT_LT(group->alpha, 0.9f);
  EXPECT_EQ(Shown("WarningMessage").size(), 1u);
  Advance(0.25);
  EXPECT_TRUE(Shown("WarningMessage").empty());
}

}  // namespace
}  // namespace shell_test
