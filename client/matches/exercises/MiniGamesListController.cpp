/*
 * Builds the exercise list and takes the player from a card to a practice play.
 * RenderMiniGamesList groups the catalogue into sections and gives each card two callbacks: one
 * opens the difficulty tooltip at no cost, the other the lock dialog. That dialog leads either to
 * the shop or to the same tooltip with a price. Both ways end in StartMiniGame, which checks coins
 * and connection, charges, saves, fills PlaySettings and only then loads the game screen.
 */
#include "client/matches/exercises/MiniGamesListController.h"

#include <algorithm>

#include "client/core/store/DataManager.h"
#include "client/matches/GameCardController.h"
#include "client/matches/GameController.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/MiniGameCardView.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/home/Navigation.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {
// A long caption stays on one line of the card: its size comes down until it fits.
void FitOnOneLine(engine::Text* t) {
  if (t == nullptr || t->node() == nullptr) return;
  t->wrap = false;
  float width = t->node()->Size().x;
  float wanted = t->PreferredSize().x;
  // Scales the font by the ratio of the widths: size 48 in a width of 300 with 400 wanted becomes
  // 36. It stops at 24, so a very long caption may still be wider than the card. A node without a
  // width yet is left as it is.
  if (width > 0 && wanted > width) t->style.fontSize = std::max(24.f, t->style.fontSize * width / wanted);
}
}  // namespace

std::string MiniGamesListController::BrainTypeName(int brainType) {
  // Brain types count from 1 while the name table counts from 0; a number outside 1 to 4 gives an
  // empty title.
  return brainType >= 1 && brainType <= 4 ? kBrainTypeNames[brainType - 1] : "";
}

std::string MiniGamesListController::LockCaption(int unlockLevel) {
  return "برای باز کردن این بازی باید به سطح " + std::to_string(unlockLevel) +
         " برسید.\nبرای بیشتر شدن سرعت افزایش سطح از شتاب دهنده استفاده کنید.";
}

void MiniGamesListController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  // The present value is handed in as the default for a missing key.
  brainTypeItem = ctx.String(j, "brainTypeItem", brainTypeItem);
  miniGameItem = ctx.String(j, "miniGameItem", miniGameItem);
  toolTip = ctx.String(j, "toolTip", toolTip);
}

void MiniGamesListController::Bind(engine::Binder& b) {
  b("container", container);
  b("objMiniGameListContainer", objMiniGameListContainer);
  b("lockGameDialog", lockGameDialog);
  b("dialogTitle", dialogTitle);
  b("dialogCap", dialogCap);
  b("dialogPlayBtn", dialogPlayBtn);
  b("dialogBuyAcc", dialogBuyAcc);
  // The last three parts are looked for first, so a layout without them still binds; their users
  // test for null.
  if (Ui::HasPart(node(), "topBar")) b("topBar", topBarController);
  if (Ui::HasPart(node(), "objLoading")) b("objLoading", objLoading);
  if (Ui::HasPart(node(), "shopBtn")) b("shopBtn", shopBtn);
}

void MiniGamesListController::Start() {
  if (lockGameDialog == nullptr) return;
  if (Node* close = lockGameDialog->node()->FindDescendant("btn_close"))
    if (auto* b = close->GetComponent<engine::Button>())
      b->AddListener([this] { lockGameDialog->CloseCustomDialog(); });
}

// Rebuilds the whole list from the loaded catalogue, so it can be called again after the data
// changed. Without a container or data, the old list stays as it is.
void MiniGamesListController::RenderMiniGamesList() {
  if (objMiniGameListContainer == nullptr || !DataManager::gameData) return;
  // Destroying a child may take it out of the list at once: go from the end.
  for (size_t i = objMiniGameListContainer->childCount(); i > 0; --i)
    objMiniGameListContainer->Child(i - 1)->Destroy();
  // The old section was just destroyed, so the pointer must not be used again. Null also makes the
  // first entry open a section, even if its brain type is 0.
  brainTypeItemInstance = nullptr;
  engine::World& w = *world();
  int lastBrainType = 0;
  Node* header = nullptr;
  for (const Models::MiniGameTypeModel& entry : DataManager::gameData->miniGameTypes) {
    // A section starts wherever the brain type changes, so the catalogue has to be grouped by it:
    // types 1, 1, 2 give two sections, but 1, 2, 1 would give three.
    if (entry.brainType != lastBrainType || brainTypeItemInstance == nullptr) {
      lastBrainType = entry.brainType;
      brainTypeItemInstance = w.Instantiate(brainTypeItem, objMiniGameListContainer);
      if (brainTypeItemInstance == nullptr) return;
      // The section prefab is read by position: child 0 is the header, whose first child is the
      // title, and child 1 is the row that takes the cards.
      header = brainTypeItemInstance->Child(0);
      if (header != nullptr) {
        Ui::SetText(header->Child(0), BrainTypeName(entry.brainType));
        engine::Color c;
        // A colour text that cannot be parsed leaves the header in its prefab colour.
        if (auto* img = header->GetComponent<engine::Image>();
            img != nullptr && engine::ParseColorText("#" + entry.color1, c))
          img->color = c;
      }
    }
    Node* row = brainTypeItemInstance->Child(1);
    Node* card = w.Instantiate(miniGameItem, row != nullptr ? row : brainTypeItemInstance);
    if (card == nullptr) continue;
    // The callbacks run long after this loop, when the card may have been destroyed by a new
    // rendering. They hold a reference that is tested for null instead of a bare pointer.
    engine::NodeRef cardRef(card);
    int bt = entry.brainType;
    const int id = entry.id;
    // Finds the entry by id at the moment of the tap, so the callbacks hold no reference into the
    // catalogue and see its current values.
    auto model = [id]() -> const Models::MiniGameTypeModel* {
      return Models::GameData::getMiniGameTypeInfo(id, -1, -1);
    };
    if (auto* view = card->GetComponent<MiniGameCardView>())
      view->setCardProperties(
          entry,
          [this, cardRef, model, bt] {
            if (const auto* m = model(); m != nullptr && cardRef.Get() != nullptr)
              OpenDifficultyTooltip(cardRef.Get(), *m, bt, 0);
          },
          [this, cardRef, model, bt] {
            if (const auto* m = model(); m != nullptr && cardRef.Get() != nullptr)
              OpenGameLockDialog(cardRef.Get(), *m, bt);
          },
          false);
    if (auto* gc = card->GetComponent<GameCardController>()) FitOnOneLine(gc->name);
    // The row is mirrored so that it reads from the right; each card is mirrored back.
    card->rect.scale.x = -card->rect.scale.x;
    // Switching the section off and on makes its layout take the new card.
    if (header != nullptr) {
      header->SetActive(false);
      header->SetActive(true);
    }
  }
  // The same off-and-on switch is done for the whole list once the cards are in place.
  w.ForceLayout();
  objMiniGameListContainer->SetActive(false);
  objMiniGameListContainer->SetActive(true);
}

// Opens the tooltip beside the card and wires its three buttons. The price travels along
// unchanged: 0 from an open card, the trial cost from the lock dialog.
Node* MiniGamesListController::OpenDifficultyTooltip(Node* miniGameItemInstance,
                                                     const Models::MiniGameTypeModel& miniGameType, int bt,
                                                     int costToPlay) {
  Node* tip = MessageController::ShowToolTip(this, "", miniGameItemInstance, container, true, nullptr, false,
                                             "", true, toolTip);
  if (tip == nullptr) return nullptr;
  Node* buttons = tip->Child(0);
  // The order follows the buttons in the tooltip prefab, where child 0 is skipped and children 1
  // to 3 are Hard, Normal and Easy. Moving a button there needs the same change here.
  const PlayEnums::DifficultyMode modes[3] = {
      PlayEnums::DifficultyMode::Hard, PlayEnums::DifficultyMode::Normal, PlayEnums::DifficultyMode::Easy};
  engine::NodeRef tipRef(tip);
  // A copy, because the listeners outlive this call and the caller's reference may not.
  Models::MiniGameTypeModel game = miniGameType;
  for (size_t i = 0; i < 3 && buttons != nullptr; ++i) {
    auto* b =
        buttons->Child(i + 1) != nullptr ? buttons->Child(i + 1)->GetComponent<engine::Button>() : nullptr;
    if (b == nullptr) continue;
    PlayEnums::DifficultyMode mode = modes[i];
    b->AddListener([this, bt, game, mode, costToPlay, tipRef] {
      StartMiniGame(bt, game.miniGameType, game, mode, costToPlay, tipRef.Get());
    });
  }
  return tip;
}

// One dialog serves all locked cards, so its texts and button listeners are replaced at each
// opening.
void MiniGamesListController::OpenGameLockDialog(Node* miniGameItemInstance,
                                                 const Models::MiniGameTypeModel& miniGameType, int bt) {
  if (lockGameDialog == nullptr || !DataManager::gameData) return;
  lockGameDialog->ShowCustomDialog();
  if (dialogTitle != nullptr) dialogTitle->SetText(miniGameType.persianTitle);
  if (dialogCap != nullptr) dialogCap->SetText(LockCaption(miniGameType.unlockLevel));
  if (dialogBuyAcc != nullptr) {
    // Without this, listeners from earlier openings would pile up and one tap would run them all.
    dialogBuyAcc->RemoveAllListeners();
    dialogBuyAcc->AddListener([this] {
      lockGameDialog->CloseCustomDialog();
      world()->StartSequence(node(), GoToShopAccelerator(), "go to the accelerator");
    });
  }
  if (dialogPlayBtn != nullptr) {
    // The price is read once and captured, so the amount charged is the one shown on the button,
    // even if the config changes while the dialog is open.
    const int cost = DataManager::gameData->config.costOfTryLockedGames;
    Node* label = dialogPlayBtn->node()->Child(0);
    Ui::SetText(label, std::to_string(cost) + kPlayTryLabel);
    if (Node* coin = dialogPlayBtn->node()->Child(1)) coin->SetActive(true);
    dialogPlayBtn->RemoveAllListeners();
    engine::NodeRef cardRef(miniGameItemInstance);
    Models::MiniGameTypeModel game = miniGameType;
    dialogPlayBtn->AddListener([this, cardRef, game, bt, cost] {
      lockGameDialog->CloseCustomDialog();
      // The tooltip is attached to the card, so nothing opens when the card no longer exists.
      if (Node* card = cardRef.Get()) OpenDifficultyTooltip(card, game, bt, cost);
    });
  }
}

void MiniGamesListController::StartMiniGame(int, int, const Models::MiniGameTypeModel& miniGameTypeModel,
                                            PlayEnums::DifficultyMode difficultyLevel, int constToPlay,
                                            Node* toolTipDifficultyLevel) {
  if (toolTipDifficultyLevel != nullptr) MessageController::CloseToolip(toolTipDifficultyLevel);
  if (!DataManager::gameData) return;
  Models::GameData& data = *DataManager::gameData;
  // Free plays skip the coin check. Both checks come before the charge, so a refused start costs
  // nothing and loads nothing.
  if (constToPlay != 0 && data.user.coin < constToPlay) {
    MessageController::ShowNotEnoughCoin("TryLockedGames");
    return;
  }
  if (HomeController::initializingStatus.Value() != "initialized") {
    MessageController::ShowCheckInternetConnection(container, nullptr);
    return;
  }
  // With a top bar the change goes through its sequence, as a negative amount: a price of 50 is
  // passed as -50. Without one the coins are taken directly; doing both would charge twice.
  if (topBarController != nullptr)
    world()->StartSequence(node(), topBarController->ChangeUserCSX(-constToPlay, 0, 0, "UnDfinde", "UnDfinde",
                                                                   nullptr, nullptr, 0));
  else
    data.user.coin -= constToPlay;
  // The count of tries is raised on the catalogue entry itself, not on the caller's copy, and
  // before Save. An id that is not found skips the count, and the play starts from the copy.
  Models::MiniGameTypeModel* entry = Models::GameData::getMiniGameTypeInfo(miniGameTypeModel.id, -1, -1);
  if (entry != nullptr) ++entry->tryingNumber;
  data.Save();
  if (objLoading != nullptr) objLoading->SetActive(true);
  // Must come before the scene is loaded, because the game screen takes its mini-game, difficulty
  // and scoring from these settings.
  PlaySettings::StartPractice(entry != nullptr ? *entry : miniGameTypeModel, difficultyLevel,
                              data.remoteConfigs.scoringMethod);
  // A loadScene hook, when set, takes the place of the plain load.
  if (HomeController::loadScene)
    HomeController::loadScene(*world(), "game");
  else
    world()->LoadSceneAsync("game");
}

// Runs across several frames: after the click it waits one frame and one second, so that the shop
// page has time to appear before shopGoToEnd is called.
engine::Sequence MiniGamesListController::GoToShopAccelerator() {
  if (shopBtn != nullptr) shopBtn->Click();
  co_await engine::NextFrame();
  co_await engine::Wait(1);
  if (shopGoToEnd) shopGoToEnd();
}

void RegisterExerciseListComponents() {
  // The game screen leaves word of where it came from; the home screen reads it once.
  MenuController::takePlayReturn = [] {
    std::pair<std::string, int> back{GameController::menuStartPage, GameController::menuCurrentGameID};
    // Clearing the page after copying it makes the word good for one reading: a second call
    // returns an empty page, while the game id stays.
    GameController::menuStartPage.clear();
    return back;
  };
  engine::ComponentRegistry::Global().Register<MiniGamesListController>("MiniGamesListController");
}

}  // namespace Zekora::Controllers
