/*
 * Runs the store page: it builds the product rows from the loaded game data, sells products for
 * coins, pays for a watched video or a waiting daily prize, and shows the prizes for inviting
 * friends. Start wires the buttons and tries to build the rows; a tap on a row stores the selected
 * product and opens the buy dialog, whose button leads to the server request and then to the local
 * update. The methods share the game data, which may not be there yet, so they test it before use.
 * Coin changes go through the top bar when the page has one, and otherwise straight into the saved
 * user.
 */
#include "client/social/store/ShopController.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/core/ClientSettings.h"
#include "client/core/WebServiceController.h"
#include "client/core/helpers/Helper.h"
#include "client/core/serial/Json.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/exercises/MiniGamesListController.h"
#include "client/platform/image/PictureTarget.h"
#include "client/shell/AudioController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/SmallControllers.h"
#include "client/shell/TopBarController.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

// Null while there is no game data. Reply handlers call this again instead of keeping the pointer
// from before the request.
Models::GameData* Store() {
  return DataManager::gameData ? &*DataManager::gameData : nullptr;
}

// Prefers the items already decoded and parses the product's string only when there are none. A
// failed decode is just logged: the caller gets the items as the decoder left them and no sign of
// the error.
Models::ProductItemsModel ItemsOf(const Models::ProductModel& p) {
  if (p.itemsObjects) return *p.itemsObjects;
  Models::ProductItemsModel items;
  std::string error;
  if (!Serial::Decode(p.strItems, items, error))
    engine::LogWarning("Product " + std::to_string(p.id) + ": " + error);
  return items;
}

// Null in gives null out, so the result of a search by name can be passed straight in and a
// missing part ends as a skipped listener.
engine::Button* ButtonOn(Node* n) {
  return n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
}

// The text of a part, whether it sits on the part or just below it.
void Say(Node* n, const std::string& text) {
  // Where no text is found nothing is written, so a row or dialog without that label is still
  // built.
  if (engine::Text* t = Ui::FirstText(n)) t->SetText(text);
}

// The page that plays the local stand-in video, so the shop works where no ad service runs.
constexpr const char* kStandInVideo = "Social/Store/VideoAd";

}  // namespace

std::string ShopController::Multiplier(float accAmount) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, accAmount);
  std::string text(buf, r.ptr);
  // Some number formats write the decimal mark as "/": the player always sees a point.
  for (char& c : text)
    if (c == '/' || c == ',') c = '.';
  return text;
}

// Picks the sentence by what the product holds. With no coins and a multiplier of 2 for 7 days it
// promises faster levelling for 7 days; with 100 coins and no multiplier it names the coins alone;
// with both it joins the two parts.
std::string ShopController::GetDiscription(const Models::ProductModel& product) {
  const Models::ProductItemsModel items = ItemsOf(product);
  const std::string multiplier = Multiplier(items.accAmount);
  if (items.accAmount != 0 && items.coin == 0)
    return "با خرید این محصول " + std::string(" سرعتت در ارتقاء سطح تا ") + std::to_string(items.accPeriod) +
           " روز آینده، " + multiplier + " برابر میشه. ";
  std::string text = "با خرید این محصول ";
  if (items.coin != 0) text += std::to_string(items.coin) + " سکه";
  if (items.accAmount != 0)
    text += " و تجربه " + multiplier + " برابر برای " + std::to_string(items.accPeriod) + " روز ";
  return text + " دریافت میکنی.";
}

std::string ShopController::PriceText(int price) {
  return Helpers::Helper::SeparatNumber(price) + " سکه ";
}

std::string ShopController::PeriodText(int days) {
  return std::to_string(days) + "روز";
}

std::string ShopController::VideoLabel(const Serial::DateTime& next, const Serial::DateTime& now,
                                       bool& enabled) {
  // Integer division drops the fraction, then rounds down to the unit shown: 7199 seconds left
  // read as 1 hour, 3599 as 59 minutes and 45 as 1 minute. Under one second counts as zero, so the
  // button opens a moment before the exact time.
  const std::int64_t remaining = (next.ticks - now.ticks) / Serial::DateTime::kTicksPerSecond;
  // Set before the early returns, so the caller gets a definite answer on every path; only a wait
  // that has run out turns it to true.
  enabled = false;
  if (remaining >= 3600) return std::to_string(remaining / 3600) + " ساعت تا ویدیو بعدی";
  // Less than a minute left still reads as a wait, not as "0 minutes".
  if (remaining > 0)
    return std::to_string(std::max<std::int64_t>(remaining / 60, 1)) + " دقیقه تا ویدیو بعدی";
  enabled = true;
  return "ویدیو ببین جایزه بگیر";
}

// Speaks of the multiplier and its days only, so ApplyPurchase calls it just for products that
// have a multiplier.
std::string ShopController::PurchaseThanks(const Models::ProductItemsModel& items) {
  return "خرید شما موفقیت آمیز بود و " + std::string("تجربه ") + Multiplier(items.accAmount) +
         " برابر برای " + std::to_string(items.accPeriod) + " روز " + " دریافت کردید.";
}

// k counts from zero. Past the end of the word table the title falls back to digits: with a table
// of ten words, k = 10 gives "11".
std::string ShopController::InviteRowTitle(int k) {
  const auto& nums = Helpers::Helper::nums;
  std::string word = k >= 0 && k < static_cast<int>(nums.size()) ? std::string(nums[static_cast<size_t>(k)])
                                                                 : std::to_string(k + 1);
  return " دعوت " + word;
}

// These Persian letters are stored already shaped and in visual order, unlike the plain text of
// InvitationText, so the words that are read first stand after the code.
std::string ShopController::InviteCodeLine(const std::string& code) {
  return " ﻦﮐ ﺕﻮﻋﺩ ﻭﺭ ﺕﺎﺘﺳﻭﺩ " + code + " ﺪﮐ ﺎﺑ";
}

// The text tells the friend to use the link below it; ShareText supplies that link on the next
// line, so the two belong together.
std::string ShopController::InvitationText(const std::string& code) {
  return "سلام رفیق😉👋! \n با لینک زیر👇 بازی نروین رو دانلود کن، بیا با هم بازی کنیم\n یادت نره که کد" + code +
         " رو در قسمت معرفت وارد کنی تا جایزه بگیری";
}

void ShopController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  groupTitle = ctx.String(j, "groupTitle", groupTitle);
  productList = ctx.String(j, "productList", productList);
  productItem = ctx.String(j, "productItem", productItem);
  invPrize = ctx.String(j, "invPrize", invPrize);
  pDialog = ctx.String(j, "pDialog", pDialog);
  dailyPrizeAudio = ctx.String(j, "dailyPrizeAudio", dailyPrizeAudio);
}

void ShopController::Bind(engine::Binder& b) {
  b("productContainer", productContainer);
  b("videoBtn", videoBtn);
  b("videoLabel", videoLabel);
  b("VideoAdPrizeAmount", VideoAdPrizeAmount);
  b("invPrizeInShopBtn", invPrizeInShopBtn);
  b("scrollView", scrollView);
  // From here on the parts are optional: a page without one skips its binding, which is why the
  // methods test these pointers before using them.
  if (Ui::HasPart(node(), "dailyPrizeDialog")) b("dailyPrizeDialog", dailyPrizeDialog);
  if (Ui::HasPart(node(), "inviteDialog")) b("inviteDialog", inviteDialog);
  if (Ui::HasPart(node(), "invPrizeRows")) b("invPrizeRows", invPrizeRows);
  if (Ui::HasPart(node(), "invCode")) b("invCode", invCode);
  if (Ui::HasPart(node(), "topBar")) b("topBar", topBar);
  if (Ui::HasPart(node(), "audioController")) b("audioController", audioController);
  if (Ui::HasPart(node(), "objLoading")) b("objLoading", objLoading);
  if (Ui::HasPart(node(), "container")) b("container", container);
  if (Ui::HasPart(node(), "gift")) b("gift", gift);
}

void ShopController::Start() {
  engine::NodeRef self(node());
  // Lets a missing button pass without a listener, so pages with fewer parts can share this
  // set-up.
  auto on = [this](engine::Button* b, Function fn) {
    if (b != nullptr) b->SetListener(std::move(fn));
  };
  // The dialogs open above the top bar and the page strip.
  for (MessageController* d : {dailyPrizeDialog, inviteDialog})
    if (d != nullptr && container != nullptr) d->node()->SetParent(container);
  on(videoBtn, [this] { ShowVideoForCoin(); });
  on(invPrizeInShopBtn, [this] { OpenInviteDialog(); });
  // The dialog's buttons are looked up by name inside it, so they can be wired only when the page
  // has the dialog.
  if (inviteDialog != nullptr) {
    on(ButtonOn(inviteDialog->node()->FindDescendant("btn_share")), [this] { ShareText(); });
    on(ButtonOn(inviteDialog->node()->FindDescendant("btn_close")),
       [this] { inviteDialog->CloseCustomDialog(); });
  }
  if (dailyPrizeDialog != nullptr)
    on(ButtonOn(dailyPrizeDialog->node()->FindDescendant("btn_ok")),
       [this] { dailyPrizeDialog->CloseCustomDialog(); });
  // The home page's gift, shown while a daily prize waits, claims it here.
  on(ButtonOn(gift), [this] { CheckForDailyPrize(); });
  // The hook is static and can be called from another page, so it holds a node reference and looks
  // the shop up again at the call; if the node is gone, nothing happens.
  MiniGamesListController::shopGoToEnd = [self] {
    if (Node* n = self.Get())
      if (auto* shop = n->GetComponent<ShopController>()) shop->GoToEnd();
  };
  InitializeStore();
  setVideoAdRewardTime();
}

void ShopController::OnDestroy() {
  // The exercise list keeps the hook; it must not reach a page that is gone.
  MiniGamesListController::shopGoToEnd = nullptr;
}

// Repeats the last two steps of Start. This is the second chance to build the rows when the
// products had not arrived at Start; once they are built, the first call returns at once.
void ShopController::OnPageLoad() {
  InitializeStore();
  setVideoAdRewardTime();
}

void ShopController::Update(float dt) {
  // The wait before the next video runs out while the page is on screen.
  labelClock_ += dt;
  if (labelClock_ >= 1) {
    // Dropping the excess over one second does no harm, because the label is worked out from the
    // clock and not by counting these refreshes.
    labelClock_ = 0;
    setVideoAdRewardTime();
  }
}

void ShopController::InitializeStore() {
  Models::GameData* gd = Store();
  if (storeBuilt || gd == nullptr || productContainer == nullptr) return;
  if (gd->Products.empty()) return;  // the start-up data has not come yet; built when it does
  // Set only after the checks above, so a call that came too early does not block a later one, and
  // a finished page does not get its rows twice.
  storeBuilt = true;
  engine::World& w = *world();
  for (Models::ProductsListModel& group : gd->Products) {
    Node* title = w.Instantiate(groupTitle, productContainer);
    if (title != nullptr) Say(title, group.name);
    Node* list = w.Instantiate(productList, productContainer);
    if (list == nullptr) continue;
    for (Models::ProductModel& product : group.products) {
      // A product without a price type gets no row and so cannot be bought from this page.
      if (!product.priceType) continue;
      // Keeps the decoded items in the shared game data, so ItemsOf need not parse them again. It
      // must come before the period text, which dereferences them, and before the copy below,
      // which carries them into the dialog.
      product.itemsObjects = ItemsOf(product);
      Node* row = w.Instantiate(productItem, list);
      if (row == nullptr) continue;
      const std::string price = PriceText(product.price);
      // The row's children are found by position: 1 is the picture, 2 the name, 3 the period and 4
      // the price. Reordering them in the row's layout puts the texts in the wrong places.
      Say(row->Child(2), product.name);
      Say(row->Child(3), PeriodText(product.itemsObjects->accPeriod));
      Say(row->Child(4), price);
      Node* picture = row->Child(1);
      if (picture != nullptr && !product.icon.empty())
        if (auto* raw = picture->GetComponent<engine::RawImage>())
          Platform::ShowPicture(Web::WebService::Images(), raw, Web::WebService::BASE_URL + product.icon,
                                0.5f);
      // The listener outlives this loop, so it owns a copy of the product instead of a reference
      // into the list, and holds the picture through a node reference.
      Models::ProductModel copy = product;
      engine::NodeRef pictureRef(picture);
      if (auto* b = ButtonOn(row))
        b->SetListener([this, copy, price, pictureRef] {
          // Must be set before the dialog opens: ValidatePurchase compares its id with the one
          // being bought, and ApplyPurchase reads its items.
          selectedProduct = copy;
          OpenBuyDialog(copy, price, pictureRef.Get());
        });
    }
  }
  if (VideoAdPrizeAmount != nullptr)
    VideoAdPrizeAmount->SetText(std::to_string(gd->config.CoinEarningWithVideoAmount));
  // The button advertises just the first invitation prize; the test for an empty list keeps
  // front() valid.
  if (invPrizeInShopBtn != nullptr && !gd->config.prizeOfInviteFirend.empty())
    Say(invPrizeInShopBtn->node()->FindDescendant("prize"),
        Helpers::Helper::GetPrizeText(gd->config.prizeOfInviteFirend.front()));
  w.ForceLayout();
}

void ShopController::OpenBuyDialog(const Models::ProductModel& product, const std::string& price,
                                   Node* picture) {
  Node* parent = container != nullptr ? container : node();
  Node* dialog = world()->Instantiate(pDialog, parent);
  if (dialog == nullptr) return;
  auto* mc = dialog->GetComponent<MessageController>();
  // Takes over the file the row's picture holds at this moment, so the dialog needs no picture
  // request of its own.
  if (Node* pic = dialog->FindDescendant("picture"); pic != nullptr && picture != nullptr)
    if (auto* to = pic->GetComponent<engine::RawImage>())
      if (auto* from = picture->GetComponent<engine::RawImage>()) to->file = from->file;
  Say(dialog->FindDescendant("description"), GetDiscription(product));
  Say(dialog->FindDescendant("price"), price);
  Say(dialog->FindDescendant("title"), product.name);
  GameAnalytics::Design("Store:Accelerator:OpenedBuyDialog:" + std::to_string(product.id));
  // The buy listener needs only the id, since price and items are read later from the selected
  // product.
  const int id = product.id;
  engine::NodeRef dialogRef(dialog);
  // Shared by the buy and close buttons. It goes through a node reference, so a call after the
  // dialog has gone does nothing.
  auto close = [dialogRef] {
    if (Node* d = dialogRef.Get())
      if (auto* m = d->GetComponent<MessageController>()) m->CloseCustomDialog(true);
  };
  if (auto* b = ButtonOn(dialog->FindDescendant("btn_buy")))
    b->SetListener([this, id, close] {
      close();
      ValidatePurchase(id);
    });
  if (auto* b = ButtonOn(dialog->FindDescendant("btn_close"))) b->SetListener(close);
  if (mc != nullptr) mc->ShowCustomDialog();
}

void ShopController::ShowLoading(bool on) {
  if (objLoading != nullptr) objLoading->SetActive(on);
}

// The retry may be empty: the video reward passes none, while a purchase and the daily prize pass
// a call that sends the same request again.
void ShopController::ConnectionProblem(Function retry) {
  MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), std::move(retry));
}

void ShopController::ValidatePurchase(int productId) {
  Models::GameData* gd = Store();
  // Price and items come from the selected product, so an id that no longer matches it is dropped
  // before anything is charged.
  if (gd == nullptr || !selectedProduct || selectedProduct->id != productId) return;
  const int price = selectedProduct->price;
  const std::string idText = std::to_string(productId);
  // A check on the local balance spares a request that would be refused. Having exactly the price
  // is enough: 500 coins buy a product of 500.
  if (gd->user.coin < price) {
    MessageController::ShowNotEnoughCoin("Store:Accelerator:NotEnoughCoin:" + idText);
    return;
  }
  ShowLoading(true);
  WebServiceController<Models::UserModel> ws;
  ws.Request(
      node(), "/store/validate_purchase/?produce_id=" + idText, "GET", true,
      [this, idText, price, productId](long long code, Models::UserModel reply) {
        // This code arrives through the success handler although nothing was bought, so it must be
        // handled before the deduction below.
        if (code == 202) {
          // The server's balance does not cover the price: it is the one that counts.
          if (topBar != nullptr)
            topBar->UpdateCoin(reply.coin);
          else if (Models::GameData* g = Store()) {
            g->user.coin = reply.coin;
            g->Save();
          }
          ShowLoading(false);
          MessageController::ShowNotEnoughCoin("Store:Accelerator:NotEnoughCoin:" + idText);
          return;
        }
        GameAnalytics::Design("Store:Accelerator:Purchased:" + idText);
        // The price goes in negated, so a product of 500 changes the coins by -500. Without a top
        // bar the same amount is taken from the stored user and saved here.
        if (topBar != nullptr)
          world()->StartSequence(
              node(), topBar->ChangeUserCSX(-price, 0, 0, "PurchaseByCoin",
                                            "PurchaseByCoinPackage" + std::to_string(productId), nullptr,
                                            nullptr, 0));
        else if (Models::GameData* g = Store()) {
          g->user.coin -= price;
          g->Save();
        }
        ApplyPurchase(reply);
        ShowLoading(false);
      },
      [this, idText, productId](long long code, std::string error, std::optional<Models::IQModel>) {
        ShowLoading(false);
        engine::LogWarning("Retrofit Error On ValidatePurchase:" + error);
        // Code 400 is a refusal, so it ends with a message; other failures lead to the connection
        // notice with a retry.
        if (code == 400) {
          MessageController::ShowAlertDialog(container != nullptr ? container : node(), "متاسفیم",
                                             "خرید موفقیت آمیز نبود.", "ok", nullptr);
          GameAnalytics::Design("Store:" + std::string("Accelerator") + ":FailedOnValidating:" + idText);
          return;
        }
        // The retry passes through the checks at the top again, so it is sent only while the same
        // product is still selected and the coins suffice.
        ConnectionProblem([this, productId] { ValidatePurchase(productId); });
      });
}

void ShopController::ApplyPurchase(const Models::UserModel& updatedUser) {
  Models::GameData* gd = Store();
  if (gd == nullptr || !selectedProduct) return;
  const Models::ProductItemsModel items = ItemsOf(*selectedProduct);
  if (items.accAmount == 0) return;
  // Expiry and multiplier come from the server's reply and are not worked out from the product's
  // days; the thank-you text, in contrast, uses the product's own items.
  gd->user.accExpireDate = updatedUser.accExpireDate;
  gd->user.accAmount = updatedUser.accAmount;
  gd->Save();
  MessageController::ShowAlertDialog(container != nullptr ? container : node(), "ممنون از خرید شما",
                                     PurchaseThanks(items), "ok", nullptr);
}

void ShopController::setVideoAdRewardTime() {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  bool enabled = false;
  const std::string label =
      VideoLabel(gd->localData.nextTimeToSeeVideoAd, Serial::DateTime::UtcNow(), enabled);
  // Update calls this about once a second while the text changes far less often, so an unchanged
  // label is not set again.
  if (videoLabel != nullptr && videoLabel->text() != label) videoLabel->SetText(label);
  if (videoBtn != nullptr) {
    videoBtn->interactable = enabled;
    if (auto* img = videoBtn->node()->GetComponent<engine::Image>())
      img->SetSprite(enabled ? "UI/button_green" : "UI/button_grey");
  }
}

void ShopController::ShowVideoForCoin() {
  engine::NodeRef self(node());
  // The page may be gone when the video ends. The callback therefore looks the shop up through a
  // node reference, and without it no reward is requested.
  Function reward = [self] {
    if (Node* n = self.Get())
      if (auto* shop = n->GetComponent<ShopController>()) shop->AdVideoRewards();
  };
  if (showRewardedAd)
    showRewardedAd(node(), ClientSettings::adPlacementStoreVideo, "VideoForCoin", objLoading,
                   std::move(reward));
  else
    StandInVideo(std::move(reward));
}

void ShopController::StandInVideo(Function onReward) {
  Node* parent = container != nullptr ? container : node();
  Node* video = world()->Instantiate(kStandInVideo, parent);
  if (video == nullptr) return;
  engine::NodeRef ref(video);
  // Shared by the count-down, which sets it, and the close button, which reads it. Both lambdas
  // hold their own copy of the pointer, so the flag lives as long as either of them.
  auto watched = std::make_shared<bool>(false);
  if (auto* close = ButtonOn(video->FindDescendant("btn_close")))
    close->SetListener([ref, watched, onReward] {
      if (Node* v = ref.Get()) v->Destroy();
      // Closed before the end: nothing is paid.
      if (*watched && onReward) onReward();
    });
  engine::Text* count = Ui::FirstText(video->FindDescendant("countdown"));
  const float seconds = standInVideoSeconds;
  world()->tweens().Value(video, 0, seconds, seconds, [count, ref, watched, seconds](float t) {
    // Rounding up keeps the last second visible: with a length of 5, t = 3.2 shows 2, t = 4.9
    // shows 1 and only t = 5 shows 0.
    const int left = static_cast<int>(std::ceil(seconds - t));
    if (count != nullptr) count->SetText(std::to_string(std::max(left, 0)));
    // Reaching the end only marks the video as watched and shows the "done" part; the reward is
    // asked for when the player closes it. Testing the flag makes this run once.
    if (t >= seconds && !*watched) {
      *watched = true;
      if (Node* v = ref.Get())
        if (Node* done = v->FindDescendant("done")) done->SetActive(true);
    }
  });
}

void ShopController::AdVideoRewards() {
  ShowLoading(true);
  WebServiceController<Models::DailyPrizeModel> ws;
  ws.Request(
      node(), "/store/earn_coin_with_video/", "PUT", true,
      [this](long long, Models::DailyPrizeModel reply) {
        Models::GameData* gd = Store();
        if (gd == nullptr) return;
        GameAnalytics::Design("Store:AdVideo:Awarded");
        // Raised before the coins are added, because the new count is also the item id given to
        // the top bar: the first reward is "1".
        gd->localData.numberOfADRewards += 1;
        // The configured wait is in hours: 4 becomes 14400 seconds and then ticks. The cast comes
        // first so that the whole product is computed in 64 bits.
        gd->localData.nextTimeToSeeVideoAd =
            Serial::DateTime{Serial::DateTime::UtcNow().ticks +
                             static_cast<std::int64_t>(gd->config.CoinEarningWithVideoTime) * 3600 *
                                 Serial::DateTime::kTicksPerSecond};
        gd->Save();
        const int amount = gd->config.CoinEarningWithVideoAmount;
        if (topBar != nullptr)
          world()->StartSequence(
              node(),
              topBar->ChangeUserCSX(amount, 0, 0, "ADRewards",
                                    std::to_string(gd->localData.numberOfADRewards), nullptr, nullptr, 0));
        else {
          gd->user.coin += amount;
          gd->Save();
        }
        ShowLoading(false);
        // Greys the button as soon as the new time is stored, without waiting for the next refresh
        // from Update.
        setVideoAdRewardTime();
        MessageController::ShowToast(reply.description, 3);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        ShowLoading(false);
        ConnectionProblem(nullptr);
        engine::LogWarning("Retrofit Error On CheckForDailyPrize:" + error);
      });
}

void ShopController::CheckForDailyPrize() {
  ShowLoading(true);
  WebServiceController<Models::DailyPrizeModel> ws;
  ws.Request(
      node(), "/store/check_daily_prize/", "GET", true,
      [this](long long, Models::DailyPrizeModel reply) {
        GameAnalytics::Design("Store:DailyPrize:Awarded");
        if (Models::GameData* gd = Store()) {
          // Saved as paid once the server has answered with success, before the prize is shown, so
          // the stored flag no longer says that a prize is waiting.
          gd->information.payDailyPrize = false;
          gd->Save();
        }
        if (gift != nullptr) gift->SetActive(false);
        RenderDailyPrizes(reply.prize);
        ShowLoading(false);
      },
      [this](long long code, std::string error, std::optional<Models::IQModel> data) {
        ShowLoading(false);
        // With code 400 the server's own description is shown, or an empty text if the reply
        // carried no data, and no retry is offered. Other codes lead to the connection notice,
        // whose retry claims again.
        if (code == 400) {
          GameAnalytics::Design("Store:DailyPrize:ExtraClick");
          MessageController::ShowAlertDialog(container != nullptr ? container : node(), "مشکلی پیش اومده",
                                             data ? data->description : std::string(), "ﻡﺪﺷ ﻪﺟﻮﺘﻣ", nullptr);
          return;
        }
        ConnectionProblem([this] { CheckForDailyPrize(); });
        engine::LogWarning("Retrofit Error On CheckForDailyPrize:" + error);
      });
}

void ShopController::RenderDailyPrizes(const std::string& prizes) {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  // Counted before the item id is built below, so after six earlier prizes this one is
  // "DailyRewardsDay7".
  gd->localData.numberOfDailyRewards += 1;
  gd->Save();
  auto rewards = TopBarController::splitRewards(prizes);
  const std::string coin = rewards["coin"];
  const std::string xp = rewards["xp"];
  // Text that does not start with a number, or whose number does not fit an int, leaves the 0 in
  // place, so such a part adds nothing to the balance.
  auto toInt = [](const std::string& s) {
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
  };
  if (dailyPrizeDialog == nullptr) return;
  Node* row = dailyPrizeDialog->node()->FindDescendant("prizeRow");
  // The slots are found by position, XP first and coins second. A part whose text is exactly "0"
  // has its slot hidden.
  Node* xpSlot = row != nullptr ? row->Child(0) : nullptr;
  Node* coinSlot = row != nullptr ? row->Child(1) : nullptr;
  if (xpSlot != nullptr) {
    xpSlot->SetActive(xp != "0");
    Say(xpSlot->FindDescendant("value"), xp);
  }
  if (coinSlot != nullptr) {
    coinSlot->SetActive(coin != "0");
    Say(coinSlot->FindDescendant("value"), coin);
  }
  const int coins = toInt(coin);
  const int xps = toInt(xp);
  const std::string itemId = "DailyRewardsDay" + std::to_string(gd->localData.numberOfDailyRewards);
  // The dialog only shows the prize; sound and balance change belong to the callback. The amounts
  // are captured by value because it runs apart from this method's locals.
  dailyPrizeDialog->ShowCustomDialog(
      false,
      [this, coins, xps, itemId] {
        if (audioController != nullptr) audioController->Play(dailyPrizeAudio, 4);
        if (topBar != nullptr)
          world()->StartSequence(node(), topBar->ChangeUserCSX(coins, xps, 0, "DailyRewards", itemId,
                                                               dailyPrizeDialog, nullptr, 0));
        else if (Models::GameData* g = Store()) {
          g->user.coin += coins;
          g->user.xp += xps;
          g->Save();
        }
      },
      false);
}

void ShopController::OpenInviteDialog() {
  Models::GameData* gd = Store();
  if (gd == nullptr || inviteDialog == nullptr) return;
  // The rows are made at the first opening and kept; the code line further down is written at
  // every opening.
  if (!inviteDialogBuilt && invPrizeRows != nullptr) {
    inviteDialogBuilt = true;
    const auto& prizes = gd->config.prizeOfInviteFirend;
    const int invited = gd->information.inviteCount;
    for (size_t k = 0; k < prizes.size(); ++k) {
      Node* row = world()->Instantiate(invPrize, invPrizeRows);
      if (row == nullptr) continue;
      const int index = static_cast<int>(k);
      Say(row->FindDescendant("title"), InviteRowTitle(index));
      Say(row->FindDescendant("prize"), Helpers::Helper::GetPrizeText(prizes[k]));
      // With 2 friends invited, rows 0 and 1 are marked done, row 2 is the next goal and pulses,
      // and the rows from 2 on are dimmed. When the invitations reach the number of prizes, no row
      // pulses.
      const bool done = index < invited;
      if (Node* mark = row->FindDescendant("done")) mark->SetActive(done);
      if (!done) {
        auto* group = row->GetComponent<engine::CanvasGroup>();
        if (group == nullptr) group = row->AddComponent<engine::CanvasGroup>();
        group->alpha = 0.7f;
      }
      if (index == invited)
        world()->tweens().Scale(row, {1.1f, 1.1f}, 0.5f).SetEase(engine::Ease::InQuart).SetPingPong(-1);
    }
    // The dialog is as tall as its rows need.
    const float rows = static_cast<float>(prizes.size());
    // Rows are 110 high with gaps of 20 between them: three rows need 330 + 40 = 370. The max
    // keeps an empty list at 0 instead of -20.
    const float rowsHeight = rows * 110 + std::max(rows - 1, 0.f) * 20;
    invPrizeRows->SetSize({invPrizeRows->Size().x, rowsHeight});
    // The panel adds 420 and 340 around the rows, so three rows give 1130. The cap of 1560 takes
    // effect from seven rows on, which would need 1650.
    if (Node* panel = inviteDialog->node()->FindChild("panel"))
      panel->SetSize({panel->Size().x, std::min(420 + rowsHeight + 340, 1560.f)});
    world()->ForceLayout();
  }
  if (invCode != nullptr) invCode->SetText(InviteCodeLine(gd->user.invitationCode));
  inviteDialog->ShowCustomDialog();
}

void ShopController::ShareText() {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  // No share sheet on the desktop: the invitation, with the game's page, goes to the clipboard.
  const std::string link = StoreLinks::AppDetails(ClientSettings::gamePackage);
  const std::string text = InvitationText(gd->user.invitationCode) + "\n" + link;
  std::string error;
  bool ok = false;
  // A copy function that has been set takes precedence over SDL. Each branch either sets ok or
  // leaves a reason in the error for the log.
  if (copyToClipboard) {
    ok = copyToClipboard(text, error);
  } else if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    error = "no window to reach the clipboard";
  } else if (SDL_SetClipboardText(text.c_str()) == 0) {
    ok = true;
  } else {
    error = SDL_GetError();
  }
  if (ok) {
    engine::LogInfo("Share: " + std::string(kShareSubject) + ": copied to the clipboard");
    MessageController::ShowToast("متن دعوت کپی شد، برای دوستات بفرستش", 3);
  } else {
    engine::LogWarning("Share: " + std::string(kShareSubject) + ": not copied: " + error);
    MessageController::ShowToast("کپی متن دعوت نشد", 3);
  }
}

void ShopController::GoToEnd() {
  if (scrollView == nullptr) return;
  engine::ScrollRect* scroll = scrollView;
  // Starts from the present position, so the page does not jump first. OutBack runs slightly past
  // the target of 1 before settling on it.
  const float from = scroll->verticalNormalizedPosition();
  world()
      ->tweens()
      .Value(node(), from, 0, 1, [scroll](float v) { scroll->SetVerticalNormalizedPosition(v); })
      .SetEase(engine::Ease::OutBack);
}

void RegisterStoreComponents() {
  // Page data must use exactly this name for the registry to find the component.
  engine::ComponentRegistry::Global().Register<ShopController>("ShopController");
}

}  // namespace Zekora::Controllers
