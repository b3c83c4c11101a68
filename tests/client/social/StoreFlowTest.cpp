// The shop page on the home screen against a real norvane-server, driven headless the way a
// player would: buying accelerators, the rewarded video, the daily prize, the invite dialog.
#include "tests/client/social/SocialFlowFixture.h"

namespace social_test {
namespace {

using StoreFlow = SocialFlow;

// Compares the shop page with the products the client holds after loading, so the test needs no
// fixed list of prices or periods.
TEST_F(StoreFlow, ProductRowsShowTheServersAccelerators) {
  OpenShop(NewGuest(1000));
  Shot("shop");
  // The server sells its accelerators for coins; each becomes one row with its days and price.
  size_t coinPriced = 0;
  // Products whose priceType is false are left out of the count, so a row drawn for one of them
  // makes the totals differ. Two groups with 3 and 1 coin-priced products must give 4 rows.
  for (const auto& group : DataManager::gameData->Products)
    for (const auto& p : group.products) coinPriced += p.priceType ? 1 : 0;
  // Without this, an empty product list and an empty page would agree and the test would pass.
  ASSERT_GT(coinPriced, 0u);
  std::vector<Node*> rows = Shown("product");
  EXPECT_EQ(rows.size(), coinPriced);
  const auto& first = DataManager::gameData->Products.front().products.front();
  ASSERT_TRUE(first.itemsObjects.has_value());
  // The row is looked up by price alone; if two products cost the same, the earlier row is the one
  // checked.
  Node* row = ProductPriced(first.price);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(engine::TestDriver::TextOf(row->Child(3)),
            ShopController::PeriodText(first.itemsObjects->accPeriod));
  EXPECT_EQ(engine::TestDriver::TextOf(d.Find("Canvas")->FindDescendant("VideoAdPrizeAmount")),
            std::to_string(DataManager::gameData->config.CoinEarningWithVideoAmount));
}

// Sets the server's and the client's balance apart to see which one decides. With 100 on the
// server and 1000 here, the purchase is refused and the client falls to 100. With 1000 on the
// server and 100 here, the client itself says no and both balances stay as they were.
TEST_F(StoreFlow, BuyingTrustsTheServersBalance) {
  struct Case {
    const char* what;
    int serverCoins;
    int localCoins;
    bool bought;
    // The product's id is added to this prefix before the event is counted.
    const char* event;
  };
  const Case cases[] = {
      {"enough coins", 1000, 1000, true, "Store:Accelerator:Purchased:"},
      {"the server finds too few (202)", 100, 1000, false, "Store:Accelerator:NotEnoughCoin:"},
      {"too few here: nothing is sent", 1000, 100, false, "Store:Accelerator:NotEnoughCoin:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the test, not once per case, so events, messages, load status and game
    // data are reset here. Without the status reset OpenHome would take the previous case's
    // "initialized" for its own.
    analytics.events.clear();
    MessageController::ClearQueue();
    HomeController::initializingStatus.value = "notStarted";
    DataManager::gameData = Zekora::Models::GameData{};
    const std::string token = NewGuest(c.serverCoins);
    OpenShop(token);
    // Changed only after the home screen has settled, so that no reply still on its way can put
    // the server's balance back.
    DataManager::gameData->user.coin = c.localCoins;
    ASSERT_TRUE(DataManager::gameData->Save());
    const std::string accBefore = DataManager::gameData->user.accExpireDate;
    const auto& product = DataManager::gameData->Products.front().products.front();
    // Price and id are copied before the purchase, so the later checks do not depend on what the
    // purchase does to the product list.
    const int price = product.price;
    const std::string id = std::to_string(product.id);
    // The cases work only for a price between their two balances: 100 must be too little and 1000
    // enough. At a price of 300, the bought case ends at 700 on both sides.
    ASSERT_GT(price, 100);
    ASSERT_LT(price, 1000);
    Node* row = ProductPriced(price);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(d.Tap(row)) << d.lastError();
    d.Advance(0.6);
    ASSERT_EQ(Shown("buyDialog").size(), 1u);
    EXPECT_EQ(engine::TestDriver::TextOf(Shown("buyDialog")[0]->FindDescendant("description")),
              ShopController::GetDiscription(product));
    Shot(std::string("buy_dialog_") + std::to_string(c.serverCoins));
    ASSERT_TRUE(d.Tap(Shown("buyDialog")[0]->FindDescendant("btn_buy"))) << d.lastError();
    ASSERT_TRUE(Settled());
    d.Advance(1);
    EXPECT_EQ(analytics.CountDesign(c.event + id), 1u);
    // The dialog's opening is counted in all three cases, because a refusal comes after the tap on
    // the buy button.
    EXPECT_EQ(analytics.CountDesign("Store:Accelerator:OpenedBuyDialog:" + id), 1u);
    const int serverAfter = ServerCoins(token);
    if (c.bought) {
      EXPECT_EQ(serverAfter, c.serverCoins - price);
      EXPECT_EQ(DataManager::gameData->user.coin, c.localCoins - price);
      EXPECT_NE(DataManager::gameData->user.accExpireDate, accBefore);
      ASSERT_EQ(Alerts().size(), 1u);
      EXPECT_EQ(Alerts()[0].first, "ممنون از خرید شما");
      Shot("bought");
    } else {
      EXPECT_EQ(serverAfter, c.serverCoins);
      // After a refusal the server's balance is the one shown.
      EXPECT_EQ(DataManager::gameData->user.coin, c.serverCoins == 100 ? 100 : c.localCoins);
      EXPECT_EQ(DataManager::gameData->user.accExpireDate, accBefore);
      EXPECT_TRUE(Alerts().empty());
    }
    // Loading the file again shows that the new balance was saved and not just changed in memory.
    Zekora::Models::GameData saved;
    std::string error;
    ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
    EXPECT_EQ(saved.user.coin, DataManager::gameData->user.coin);
  }
}

// The guest starts with 50 coins, so whatever the server holds above 50 is prize money. The first
// claim is made by tapping the gift, the second by calling the controller.
TEST_F(StoreFlow, DailyPrizeIsPaidOnceAndTheSecondClaimIsRefused) {
  const std::string token = NewGuest(50);
  OpenShop(token);
  ASSERT_TRUE(DataManager::gameData->information.payDailyPrize);
  const int before = DataManager::gameData->user.coin;
  // OpenShop ends on the shop page, while the gift is tapped on the home page.
  ASSERT_TRUE(d.Tap("Canvas/scrollMenu/navBar/navBarButtons/btn_home")) << d.lastError();
  d.Advance(1.5);
  Node* gift = d.Find("Canvas")->FindDescendant("gift");
  ASSERT_TRUE(gift->activeInHierarchy());
  ASSERT_TRUE(d.Tap(gift)) << d.lastError();
  ASSERT_TRUE(Settled());
  d.Advance(1);
  Shot("daily_prize");
  ASSERT_EQ(Shown("dailyPrizeDialog").size(), 1u);
  EXPECT_FALSE(DataManager::gameData->information.payDailyPrize);
  EXPECT_FALSE(d.Find("Canvas")->FindDescendant("gift")->activeSelf());
  EXPECT_EQ(DataManager::gameData->localData.numberOfDailyRewards, 1);
  EXPECT_EQ(analytics.CountDesign("Store:DailyPrize:Awarded"), 1u);
  d.Advance(4);  // the coins fly into the bar
  // The prize is worked out from the server's balance, so its size need not be known here. If the
  // server now holds 70, the prize was 20 and the client must have gained 20 as well.
  const int paid = ServerCoins(token) - 50;
  EXPECT_GT(paid, 0);
  EXPECT_EQ(DataManager::gameData->user.coin, before + paid);
  ASSERT_TRUE(d.Tap(Shown("dailyPrizeDialog")[0]->FindDescendant("btn_ok"))) << d.lastError();
  d.Advance(1);

  // A second claim the same day: the server says no and its words are shown.
  Shop()->CheckForDailyPrize();
  ASSERT_TRUE(Settled());
  d.Advance(1);
  EXPECT_EQ(analytics.CountDesign("Store:DailyPrize:ExtraClick"), 1u);
  auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].first, "مشکلی پیش اومده");
  // The text is the server's own, as a further claim gets it.
  auto again = Http().Get("/store/check_daily_prize/", {{"Authorization", "Token " + token}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  // The fallback "?" makes the comparison fail if the reply has no description, where an empty
  // fallback could match an empty dialog.
  EXPECT_EQ(alerts[0].second, nlohmann::json::parse(again->body).value("description", "?"));
  // Neither of the two refused claims has moved the server's balance.
  EXPECT_EQ(ServerCoins(token) - 50, paid);
  EXPECT_EQ(DataManager::gameData->localData.numberOfDailyRewards, 1);
}

// Prize strings go straight to the renderer, with no claim at the server. An amount of 0, as in
// "coin:20,xp:0", hides its slot just as a missing key does in "xp:15".
TEST_F(StoreFlow, DailyPrizeShowsOnlyTheSlotsItGives) {
  struct Case {
    const char* prize;
    bool xpShown, coinShown;
    int coins, xp;
  };
  const Case cases[] = {
      {"coin:20,xp:0", false, true, 20, 0},
      {"xp:15", true, false, 0, 15},
      {"coin:5,xp:7", true, true, 5, 7},
  };
  OpenShop(NewGuest(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prize);
    // Balances carry over from case to case, so gains are measured from here. Starting at 0 coins,
    // the three cases end at 20, 20 and 25.
    const int coins = DataManager::gameData->user.coin;
    const int xp = DataManager::gameData->user.xp;
    Shop()->RenderDailyPrizes(c.prize);
    d.Advance(4);
    // at() throws when no dialog is shown, so the test fails instead of reading past the end of
    // the list.
    Node* dialog = Shown("dailyPrizeDialog").at(0);
    Node* row = dialog->FindDescendant("prizeRow");
    // The row's first child is the xp slot and its second the coin slot, whatever order the prize
    // string uses.
    EXPECT_EQ(row->Child(0)->activeSelf(), c.xpShown);
    EXPECT_EQ(row->Child(1)->activeSelf(), c.coinShown);
    if (c.coinShown) {
      EXPECT_EQ(engine::TestDriver::TextOf(row->Child(1)->FindDescendant("value")), std::to_string(c.coins));
    }
    if (c.xpShown) {
      EXPECT_EQ(engine::TestDriver::TextOf(row->Child(0)->FindDescendant("value")), std::to_string(c.xp));
    }
    EXPECT_EQ(DataManager::gameData->user.coin, coins + c.coins);
    EXPECT_EQ(DataManager::gameData->user.xp, xp + c.xp);
    ASSERT_TRUE(d.Tap(dialog->FindDescendant("btn_ok"))) << d.lastError();
    d.Advance(1);
  }
  EXPECT_EQ(DataManager::gameData->localData.numberOfDailyRewards, 3);
}

TEST_F(StoreFlow, VideoRewardIsPaidOnlyForAVideoWatchedToTheEnd) {
  const std::string token = NewGuest(0);
  OpenShop(token);
  const int amount = DataManager::gameData->config.CoinEarningWithVideoAmount;
  const int hours = DataManager::gameData->config.CoinEarningWithVideoTime;
  ASSERT_GT(amount, 0);
  ASSERT_GT(hours, 0);
  // Setting the next allowed time to now ends any wait, and the 1.1 seconds that follow give the
  // button time to notice.
  DataManager::gameData->localData.nextTimeToSeeVideoAd = Zekora::Serial::DateTime::UtcNow();
  d.Advance(1.1);
  Node* button = d.Find("Canvas")->FindDescendant("videoBtn");
  EXPECT_TRUE(button->GetComponent<engine::Button>()->interactable);

  // Closed before the end: no request, no coins.
  ASSERT_TRUE(d.Tap(button)) << d.lastError();
  d.Advance(1);
  ASSERT_EQ(Shown("videoAd").size(), 1u);
  Shot("video");
  ASSERT_TRUE(d.Tap(Shown("videoAd")[0]->FindDescendant("btn_close"))) << d.lastError();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ServerCoins(token), 0);
  EXPECT_EQ(analytics.CountDesign("Store:AdVideo:Awarded"), 0u);

  // Watched to the end, then closed: paid, and the next video waits.
  ASSERT_TRUE(d.Tap(button)) << d.lastError();
  // Half a second beyond the video's length, so that the close surely comes after its end.
  d.Advance(ShopController::standInVideoSeconds + 0.5);
  ASSERT_TRUE(d.Tap(Shown("videoAd")[0]->FindDescendant("btn_close"))) << d.lastError();
  ASSERT_TRUE(Settled());
  d.Advance(3);
  EXPECT_EQ(ServerCoins(token), amount);
  EXPECT_EQ(DataManager::gameData->user.coin, amount);
  EXPECT_EQ(DataManager::gameData->localData.numberOfADRewards, 1);
  EXPECT_EQ(analytics.CountDesign("Store:AdVideo:Awarded"), 1u);
  EXPECT_FALSE(button->GetComponent<engine::Button>()->interactable);
  // Some seconds of the new wait are already gone and whole hours are rounded down: a wait of 2
  // hours reads as 1. The configured wait must be at least 2 hours for this text, since below one
  // hour the label counts minutes.
  EXPECT_EQ(engine::TestDriver::TextOf(d.Find("Canvas")->FindDescendant("videoLabel")),
            std::to_string(hours - 1) + " ساعت تا ویدیو بعدی");
  Shot("after_video");
}

TEST_F(StoreFlow, InviteDialogMarksInvitedFriendsAndSharesTheCode) {
  OpenShop(NewGuest(0));
  // A reference into the live config: the rows are built from it when the dialog first opens, so
  // the changes below must come before that tap.
  auto& prizes = DataManager::gameData->config.prizeOfInviteFirend;
  ASSERT_FALSE(prizes.empty());
  // Three rows, one friend already invited.
  while (prizes.size() < 3) prizes.push_back(prizes.back());
  // A figure of its own for the second row, so that finding "300" there shows the row uses its own
  // prize.
  prizes[1].coin = 300;
  DataManager::gameData->information.inviteCount = 1;
  ASSERT_TRUE(d.Tap(d.Find("Canvas")->FindDescendant("invPrizeInShopBtn"))) << d.lastError();
  d.Advance(1);
  Shot("invite");
  std::vector<Node*> rows = Shown("invitePrize");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(engine::TestDriver::TextOf(rows[1]->FindDescendant("title")), " دعوت دوم");
  EXPECT_NE(engine::TestDriver::TextOf(rows[1]->FindDescendant("prize")).find("300"), std::string::npos);
  EXPECT_TRUE(rows[0]->FindDescendant("done")->activeSelf());
  EXPECT_FALSE(rows[1]->FindDescendant("done")->activeSelf());
  // A finished row and the next one have no CanvasGroup; the row after them is dimmed to 0.7
  // through one.
  EXPECT_EQ(rows[0]->GetComponent<engine::CanvasGroup>(), nullptr);
  ASSERT_NE(rows[2]->GetComponent<engine::CanvasGroup>(), nullptr);
  EXPECT_FLOAT_EQ(rows[2]->GetComponent<engine::CanvasGroup>()->alpha, 0.7f);
  // The next friend's row pulses; the others stay still.
  EXPECT_TRUE(d.world().tweens().IsTweening(rows[1]));
  EXPECT_FALSE(d.world().tweens().IsTweening(rows[0]));
  EXPECT_FALSE(d.world().tweens().IsTweening(rows[2]));
  const std::string code = DataManager::gameData->user.invitationCode;
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(engine::TestDriver::TextOf(d.Find("Canvas")->FindDescendant("invCode")),
            ShopController::InviteCodeLine(code));

  std::vector<std::string> copied;
  // The hook refers to a local list. TearDown clears it, so it does not stay behind for a later
  // test.
  ShopController::copyToClipboard = [&copied](const std::string& text, std::string&) {
    copied.push_back(text);
    return true;
  };
  ASSERT_TRUE(d.Tap(Shown("inviteDialog")[0]->FindDescendant("btn_share"))) << d.lastError();
  ASSERT_EQ(copied.size(), 1u);
  // rfind from position 0 tests for a prefix, so the shared text may go on after the invitation.
  EXPECT_EQ(copied[0].rfind(ShopController::InvitationText(code), 0), 0u) << copied[0];

  // Opened again after more invitations: the rows stay as first built.
  ASSERT_TRUE(d.Tap(Shown("inviteDialog")[0]->FindDescendant("btn_close"))) << d.lastError();
  d.Advance(1);
  // With two invitations a freshly built second row would be marked done, so the missing mark
  // below shows that the old rows were kept.
  DataManager::gameData->information.inviteCount = 2;
  ASSERT_TRUE(d.Tap(d.Find("Canvas")->FindDescendant("invPrizeInShopBtn"))) << d.lastError();
  d.Advance(1);
  rows = Shown("invitePrize");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[1]->FindDescendant("done")->activeSelf());
}

}  // namespace
}  // namespace social_test
