#pragma once
// The shop page: level-up accelerators sold for coins, coins for a rewarded video, the daily
// prize and the invite-a-friend scheme with its share button.
#include <functional>
#include <optional>
#include <string>

#include "client/core/models/Models.h"
#include "client/core/serial/DateTime.h"
#include "client/shell/home/Pages.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Text;
class Button;
class ScrollRect;
class RawImage;
}  // namespace engine

namespace Zekora::Controllers {

using Models::Function;
class MessageController;
class TopBarController;
class AudioController;

class ShopController : public engine::Behaviour, public PageLoadHandler {
 public:
  // Templates.
  std::string groupTitle = "Social/Store/GroupTitle";
  std::string productList = "Social/Store/ProductList";
  std::string productItem = "Social/Store/ProductItem";
  std::string invPrize = "Social/Store/InvitePrizeRow";
  std::string pDialog = "Social/Store/BuyDialog";
  std::string dailyPrizeAudio = "Sounds/coin";

  engine::Node* productContainer = nullptr;
  engine::Button* videoBtn = nullptr;
  engine::Text* videoLabel = nullptr;
  engine::Text* VideoAdPrizeAmount = nullptr;
  MessageController* dailyPrizeDialog = nullptr;
  MessageController* inviteDialog = nullptr;
  engine::Node* invPrizeRows = nullptr;
  engine::Text* invCode = nullptr;
  engine::Button* invPrizeInShopBtn = nullptr;
  engine::ScrollRect* scrollView = nullptr;
  TopBarController* topBar = nullptr;
  AudioController* audioController = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* container = nullptr;
  engine::Node* gift = nullptr;  // the home page's daily-prize button
  std::optional<Models::ProductModel> selectedProduct;
  bool storeBuilt = false;
  bool inviteDialogBuilt = false;

  // Runs a rewarded video and calls `onReward` only when it was watched to the end. Tests and
  // the ad service replace it; unset, a local stand-in video plays.
  using RewardedAd =
      std::function<void(engine::Node* owner, const std::string& placementId, const std::string& eventName,
                         engine::Node* loading, Function onReward)>;
  static inline RewardedAd showRewardedAd;
  // Puts the invitation on the clipboard; false with a reason when it could not. Unset: SDL's.
  using Clipboard = std::function<bool(const std::string& text, std::string& error)>;
  static inline Clipboard copyToClipboard;
  // Seconds of the local stand-in video.
  static inline float standInVideoSeconds = 5;

  // Texts.
  static std::string Multiplier(float accAmount);
  static std::string GetDiscription(const Models::ProductModel& product);
  static std::string PriceText(int price);
  static std::string PeriodText(int days);
  // The video button's label at `now`; `enabled` says whether a video may be watched.
  static std::string VideoLabel(const Serial::DateTime& next, const Serial::DateTime& now, bool& enabled);
  static std::string PurchaseThanks(const Models::ProductItemsModel& items);
  static std::string InviteRowTitle(int k);
  static std::string InviteCodeLine(const std::string& code);
  static std::string InvitationText(const std::string& code);
  static constexpr const char* kShareSubject = "دعوت دوست";

  void InitializeStore();
  void OpenBuyDialog(const Models::ProductModel& product, const std::string& price, engine::Node* picture);
  void ValidatePurchase(int productId);
  void ApplyPurchase(const Models::UserModel& updatedUser);
  void ShowVideoForCoin();
  void AdVideoRewards();
  void setVideoAdRewardTime();
  void CheckForDailyPrize();
  void RenderDailyPrizes(const std::string& prizes);
  void OpenInviteDialog();
  void ShareText();
  void GoToEnd();

  void OnPageLoad() override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Bind(engine::Binder& b) override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

 private:
  void ShowLoading(bool on);
  void ConnectionProblem(Function retry);
  void StandInVideo(Function onReward);
  float labelClock_ = 0;
};

void RegisterStoreComponents();

}  // namespace Zekora::Controllers
