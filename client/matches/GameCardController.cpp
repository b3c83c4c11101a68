/*
 * Draws one mini-game card and decides which of two actions a tap runs. setCardProperties is the
 * entry point: it fills the picture, name, gradient, lock, difficulty and tries badge from the
 * record, then attaches the action picked by ChooseTap. Update afterwards drives the shine from
 * the card image's own `shine` flag. The registration function also connects the top bar's
 * practice button to PlaySettings.
 */
#include "client/matches/GameCardController.h"

#include <algorithm>
#include <cmath>

#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/matches/PlaySettings.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/render/pictures.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Color;
using Project::Common::Controllers::DataManager;

namespace {
// Before the configuration has arrived the limit is 0, so ChooseTap treats a locked card as having
// no free tries left (0 >= 0).
int FreeTries() {
  return DataManager::gameData ? DataManager::gameData->config.numOfFreeTryLockedGames : 0;
}
}  // namespace

// Free tries matter for locked cards alone. With 3 free tries, a locked card tried 2 times still
// gives OnClick, and at 3 it gives OnClickLocked; an unlocked card gives OnClick whatever its
// count.
GameCardController::Tap GameCardController::ChooseTap(const Models::MiniGameTypeModel& data,
                                                      int numOfFreeTryLockedGames) {
  if (!data.isUnlocked && data.tryingNumber >= numOfFreeTryLockedGames) return Tap::OnClickLocked;
  return Tap::OnClick;
}

// For example, 5 tries with 3 free gives "3/3", and 1 try gives "1/3".
std::string GameCardController::TriesBadge(int tryingNumber, int numOfFreeTryLockedGames) {
  return std::to_string(std::min(tryingNumber, numOfFreeTryLockedGames)) + "/" +
         std::to_string(numOfFreeTryLockedGames);
}

std::string GameCardController::IconPath(const std::string& miniGameName) {
  std::string path = kIconFolder + miniGameName;
  // The empty name is ruled out first, because the path would then be just the icon folder.
  if (!miniGameName.empty() && engine::GetPictureSource().Find(path).found) return path;
  return kUnknownIcon;
}

void GameCardController::Bind(engine::Binder& b) {
  // Parts the template lacks stay null, which is why the setters test each one before using it.
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("icon", icon);
  opt("name", name);
  opt("level", level);
  opt("tryNumber", tryNumber);
  opt("lockObj", lockObj);
  opt("dificulity", dificulity);
}

void GameCardController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  iconGreyOut = ctx.Bool(j, "iconGreyOut", iconGreyOut);
}

void GameCardController::setCardProperties(const Models::MiniGameTypeModel& data, Models::Function onClick,
                                           Models::Function onClickLokedCard, bool isShiny) {
  if (icon != nullptr) icon->SetSprite(IconPath(data.name));
  if (name != nullptr) name->SetText(data.persianName);

  auto* card = node()->GetComponent<engine::Image>();
  if (card != nullptr) {
    card->gradient = true;
    card->gradientColors[0] = Helpers::Helper::ConvertStringToColor(data.color1);
    card->gradientColors[1] = Helpers::Helper::ConvertStringToColor(data.color2);
  }
  // For a locked card this also greys the card, and it sets the image colour, not the gradient
  // colours written above.
  SetLockProperties(data.isUnlocked, data.unlockLevel);
  if (isShiny && card != nullptr) card->shine = true;
  if (!data.difficultyLevel.empty()) SetDifficulty(data.difficultyLevel);

  auto* button = node()->GetComponent<engine::Button>();
  int free = FreeTries();
  if (!data.isUnlocked && tryNumber != nullptr) {
    tryNumber->node()->SetActive(true);
    tryNumber->SetText(TriesBadge(data.tryingNumber, free));
  }
  // The same free-tries value feeds the badge and the tap, so the two agree. An empty action
  // leaves the button without a listener from here.
  Models::Function action = ChooseTap(data, free) == Tap::OnClickLocked ? onClickLokedCard : onClick;
  if (button != nullptr && action) button->AddListener(action);
}

void GameCardController::Update(float dt) {
  auto* card = node()->GetComponent<engine::Image>();
  if (card == nullptr || !card->shine) return;
  constexpr float kSweep = 1.0f, kRest = 2.0f;
  // The cycle lasts 3 seconds: at 0.5 s the phase is 0.5, and from 1 s on it is held at 1 until
  // fmod wraps the clock back to the start.
  shineClock_ = std::fmod(shineClock_ + dt, kSweep + kRest);
  card->shinePhase = std::min(1.f, shineClock_ / kSweep);
}

void GameCardController::SetLockProperties(bool isUnLocked, int unLockLevel) {
  // An unlocked card just hides the lock; the level text and any greying set earlier are left as
  // they are.
  if (isUnLocked) {
    if (lockObj != nullptr) lockObj->SetActive(false);
    return;
  }
  if (lockObj != nullptr) lockObj->SetActive(true);
  if (level != nullptr) level->SetText(std::to_string(unLockLevel));
  if (iconGreyOut && icon != nullptr) {
    icon->greyOut = true;
    if (auto* card = node()->GetComponent<engine::Image>()) card->color = Color{1, 1, 1, 0.5f};
  }
}

// Lights one, two or three bars; the bars that are not reached keep a colour with alpha 125, so
// they look dimmed. Names are matched exactly, and any other value hides the whole part and clears
// its label.
void GameCardController::SetDifficulty(const std::string& difficulty) {
  if (dificulity == nullptr) return;
  engine::Node* bars = dificulity->Child(0);
  engine::Node* labelNode = dificulity->Child(1);
  engine::Text* label = labelNode != nullptr ? labelNode->GetComponent<engine::Text>() : nullptr;
  auto paint = [bars](size_t i, Color c) {
    engine::Node* bar = bars != nullptr ? bars->Child(i) : nullptr;
    if (bar == nullptr) return;
    if (auto* img = bar->GetComponent<engine::Image>()) img->color = c;
  };
  if (difficulty == "Easy") {
    dificulity->SetActive(true);
    paint(0, Color::FromBytes(0, 255, 0));
    paint(1, Color::FromBytes(0, 209, 0, 125));
    paint(2, Color::FromBytes(0, 209, 0, 125));
    if (label != nullptr) label->SetText("ﻥﺎﺳﺁ");
  } else if (difficulty == "Normal") {
    dificulity->SetActive(true);
    paint(0, Color::FromBytes(255, 209, 61));
    paint(1, Color::FromBytes(255, 209, 61));
    paint(2, Color::FromBytes(255, 209, 61, 125));
    if (label != nullptr) label->SetText("ﻂﺳﻮﺘﻣ");
  } else if (difficulty == "Hard") {
    dificulity->SetActive(true);
    paint(0, Color::FromBytes(255, 0, 0));
    paint(1, Color::FromBytes(255, 0, 0));
    paint(2, Color::FromBytes(255, 0, 0));
    if (label != nullptr) label->SetText("ﺭﺍﻮﺷﺩ");
  } else {
    dificulity->SetActive(false);
    if (label != nullptr) label->SetText("");
  }
}

void RegisterGameCardController() {
  engine::ComponentRegistry::Global().Register<GameCardController>("GameCardController");
  // The play button under a newly unlocked card starts a practice play of that mini-game,
  // scored the way the A/B value says.
  TopBarController::startExercisePlay = [](const Models::MiniGameTypeModel& game) {
    // Falls back to method 0 while no game data is loaded. The lambda reads both settings at the
    // moment of the tap, so later changes to them are respected.
    int scoring = DataManager::gameData ? DataManager::gameData->remoteConfigs.scoringMethod : 0;
    PlaySettings::StartPractice(game, PlaySettings::difficultyLevel, scoring);
  };
}

}  // namespace Zekora::Controllers
