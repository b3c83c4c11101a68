/*
 * Puts one chosen dialog, card row or tutorial on a canvas, filled with sample data, so its look
 * can be inspected. Start settles which name to show, replaces the global game data through
 * SampleStore, adds a top bar and then runs the one branch whose name matches. The sample data
 * must be in place before the branches, since some of them read or change DataManager::gameData
 * directly. A name that matches no branch leaves just the top bar.
 */
#include "client/shell/LookGallery.h"

#include <cstdlib>
#include <filesystem>

#include "client/core/store/DataManager.h"
#include "client/shell/MessageController.h"
#include "client/shell/MiniGameCardView.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

// The unlock level follows from the id, so game 2 gets level 6. Fields not set here keep the
// model's defaults.
Models::MiniGameTypeModel SampleGame(int id, const char* name, const char* persian, const char* c1,
                                     const char* c2, bool unlocked, int tries, const char* difficulty) {
  Models::MiniGameTypeModel g;
  g.id = id;
  g.name = name;
  g.persianName = persian;
  g.color1 = c1;
  g.color2 = c2;
  g.isUnlocked = unlocked;
  g.unlockLevel = 4 + id;
  g.tryingNumber = tries;
  g.difficultyLevel = difficulty;
  return g;
}

// A sample player, kept in a folder of its own so a real data.xml is never touched.
void SampleStore() {
  std::filesystem::path folder = std::filesystem::path(engine::GetPlatform().DataDir()) / "look";
  // Does nothing when the folder is already there from an earlier run.
  std::filesystem::create_directories(folder);
  // The data folder is switched before the sample data is installed, and nothing here switches it
  // back, so the change lasts beyond this call.
  DataManager::SetDataFolder(folder.string());
  Models::GameData gd;
  gd.user.username = "نروینی";
  gd.user.coin = 1250;
  gd.user.xp = 140;
  gd.user.next_xp = 200;
  gd.user.level = 3;
  gd.user.score = 87;
  gd.config.numOfFreeTryLockedGames = 3;
  gd.remoteConfigs.tutorialType = "old";
  // Games 2 and 3 are locked, with tryingNumber 1 and 3 against a numOfFreeTryLockedGames of 3, so
  // the cards cover a count below that number and one equal to it.
  gd.miniGameTypes = {
      SampleGame(1, "SpiderLadder", "نردبان عنکبوت", "8C6CF0", "5B3FC4", true, 0, "Easy"),
      SampleGame(2, "TrashSorting", "بازیافت", "3CCB6B", "23994C", false, 1, "Normal"),
      SampleGame(3, "Hamburger", "همبرگر", "FFB347", "FF7A45", false, 3, "Hard"),
      SampleGame(4, "MemoryCards", "کارت حافظه", "3DA5FF", "1F6FD1", true, 0, "Normal"),
  };
  // Replaces whatever game data was loaded before; from here the whole client sees the sample
  // player.
  DataManager::gameData = std::move(gd);
}

}  // namespace

void LookGallery::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  show = ctx.String(j, "show", show);
}

void LookGallery::Start() {
  // A non-empty environment variable wins over the name read in Load; an empty one counts as
  // unset, so the loaded name stays.
  if (const char* env = std::getenv("NORVANE_LOOK"); env != nullptr && *env != '\0') show = env;
  SampleStore();
  engine::World* w = world();
  Node* canvas = node();
  TopBarController* bar = nullptr;
  // When the bar cannot be instantiated, bar stays null; the branches that need it test for that
  // and then show nothing.
  if (Node* b = w->Instantiate("Common/TopBar", canvas)) {
    bar = b->GetComponent<TopBarController>();
    bar->container = canvas;
  }

  if (show == "alert") {
    MessageController::ShowAlertDialog(
        canvas, "راهنما",
        "آفرین، بهت تبریک میگم بابت ارتقا سطح. بهت پیشنهاد میکنم که حتما شماره "
        "موبایل یا ایمیلت رو ثبت کنی تا اگر رمز حسابت رو فراموش کردی، ما "
        "بتونیم کمکت کنیم.",
        "ﻪﺷﺎﺑ ", nullptr);
  } else if (show == "question") {
    MessageController::ShowQuestionDialog(canvas, "خروج", "مطمئنی میخوای از بازی بیرون بری؟", "ﻪﺷﺎﺑ ",
                                          "ﻡﺪﺷ ﻪﺟﻮﺘﻣ", nullptr, nullptr);
  } else if (show == "connection") {
    MessageController::ShowCheckInternetConnection(canvas, [] {});
  } else if (show == "tooltip") {
    if (bar != nullptr) bar->ShowTooltip(bar->node()->FindDescendant("coin"));
  } else if (show == "tutorial") {
    Node* target = canvas->FindDescendant("btn_new_game");
    // The controller gets a node of its own under the canvas, apart from the button it points at.
    Node* holder = w->CreateNode("tutorialController", canvas);
    auto* tc = holder->AddComponent<TutorialController>();
    tc->ShowTutorial(canvas, target, TutorialController::Type::ForceClick, "create_new_game", nullptr, true,
                     0.2f, nullptr, 0.75f);
  } else if (show == "tutorial2") {
    // The sample player starts with "old", so the other tutorial type has to be set before the
    // controller is made and shown. Apart from that, this branch differs from the one above only
    // in passing 0 instead of 0.2.
    DataManager::gameData->remoteConfigs.tutorialType = "new";
    Node* target = canvas->FindDescendant("btn_new_game");
    Node* holder = w->CreateNode("tutorialController", canvas);
    auto* tc = holder->AddComponent<TutorialController>();
    tc->ShowTutorial(canvas, target, TutorialController::Type::ForceClick, "create_new_game", nullptr, true,
                     0, nullptr, 0.75f);
  } else if (show == "collect") {
    // ChangeUserCSX yields a sequence that plays over several frames, so it is started on the
    // bar's node rather than simply called.
    if (bar != nullptr)
      w->StartSequence(bar->node(), bar->ChangeUserCSX(100, 30, 5, "Look", "look", nullptr, nullptr, 0.2f));
  } else if (show == "cards") {
    Node* row = canvas->FindDescendant("cards");
    // Goes by reference, so each card is handed the entry in the global list, not a loop copy. The
    // last argument is true for game 4 alone.
    for (auto& g : DataManager::gameData->miniGameTypes) {
      Node* card = w->Instantiate("Common/GameCard", row);
      if (card == nullptr) continue;
      if (auto* view = card->GetComponent<MiniGameCardView>())
        view->setCardProperties(
            g, [] {}, [] {}, g.id == 4);
    }
  } else if (show == "levelup") {
    if (bar != nullptr) {
      // A hand-made reply goes straight to the handler, raising the sample player from level 3 to
      // 4.
      Models::LevelUpModel reply;
      reply.status = true;
      reply.level = 4;
      reply.xp = 10;
      reply.next_xp = 260;
      // rewards is optional and must hold a value before coin can be set through it.
      reply.rewards = Models::RewardModel{};
      reply.rewards->coin = 150;
      bar->OnLevelUp(reply);
    }
  } else if (show == "newgame") {
    if (bar != nullptr) bar->ShowNewGameDialog({2});
  } else if (show == "contact" || show == "developer") {
    // Both names share this branch, as only the template differs; the dialog opens only if its
    // root carries a MessageController.
    Node* d = w->Instantiate(show == "contact" ? "Common/ContactUs" : "Common/DeveloperOptions", canvas);
    if (d != nullptr)
      if (auto* mc = d->GetComponent<MessageController>()) mc->ShowCustomDialog();
  } else if (show == "warning") {
    // The warning and the toast are asked for together, so one run shows both kinds of message.
    MessageController::ShowWarningMessage(canvas, "اول یه بازی رو انتخاب کن", 10, 40);
    MessageController::ShowToast("اینقدر سکه نداری که!", 10);
  }
}

}  // namespace Zekora::Controllers
