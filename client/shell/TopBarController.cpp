/*
 * Shows the player's coins, experience, score and level, and plays the effects when they change.
 * ChangeUserCSX is the centre: it changes and saves the store first, then runs sounds, particles
 * and delayed text updates. Gained experience also asks the server about a new level, and that
 * reply can open dialogs, unlock games and start ChangeUserCSX again. Counters are redrawn from
 * DataManager::gameData, so they show what the store holds at that moment. Waits and replies can
 * outlast the bar, so such code keeps NodeRefs and looks the bar up again after each pause.
 */
#include "client/shell/TopBarController.h"

#include <algorithm>
#include <memory>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/shell/AudioController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/MiniGameCardView.h"
#include "client/shell/ShellUi.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/draw_context.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using engine::NodeRef;
using engine::Vec2;
using Helpers::AnalyticsHelper;
using Platform::ResourceFlow;
using Project::Common::Controllers::DataManager;
namespace Events = Helpers::AnalyticsEvents;

namespace {
enum Counter { kCoin, kXp, kScore };

// Gives null while no store is loaded, so callers test one pointer. It is fetched anew for each
// use rather than kept.
Models::GameData* Store() {
  return DataManager::gameData ? &*DataManager::gameData : nullptr;
}

// Null covers both a node that is gone and a node without the bar, so a single test is enough
// after a wait or in a callback.
TopBarController* BarOf(const NodeRef& ref) {
  Node* n = ref.Get();
  return n != nullptr ? n->GetComponent<TopBarController>() : nullptr;
}
}  // namespace

// ---- collect effect ---------------------------------------------------------------------

void CollectEffect::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  // Passing the current value as the default means a key missing from the data leaves the field as
  // it was.
  sprite = ctx.String(j, "sprite", sprite);
  targetName = ctx.String(j, "targetName", targetName);
  particleSize = ctx.Float(j, "particleSize", particleSize);
  auto& s = emitter_.settings();
  s.speed = ctx.Float(j, "speed", 700);
  s.lifetime = 3;
  s.gravity = {0, -400};
  s.startSize = particleSize;
  // Particles shrink to 70 percent of their size on the way: a size of 50 ends at 35.
  s.endSize = particleSize * 0.7f;
  s.startAlpha = 1;
  s.endAlpha = 1;
  s.spawnRadius = 40;
  s.burstDuration = ctx.Float(j, "burstDuration", 0.4f);
  s.hasTarget = true;
  // With the default homingTime, delay and homing add up to 0.35 + 0.8 = 1.15 seconds, inside the
  // lifetime of 3. Keep that margin when changing these numbers, because the countdown in
  // LowerBudget moves on arrivals.
  s.homingDelay = 0.35f;
  s.homingTime = ctx.Float(j, "homingTime", 0.8f);
}

void CollectEffect::Play(int count) {
  node()->SetActive(true);
  // The budget is the number of arrivals still awaited, and LowerBudget switches the node off when
  // it runs out. A negative count is treated as 0 and emits nothing.
  budget_ = std::max(0, count);
  emitted_ = budget_;
  auto& s = emitter_.settings();
  s.hasTarget = true;
  // The target point is worked out on each Play because either node may have moved since the last
  // one. It is converted into this node's space, where the burst starts at {0, 0}.
  if (target != nullptr) s.target = Ui::ToSpace(target->node(), {0, 0}, node());
  emitter_.onArrive = [this] { Arrived(); };
  if (budget_ > 0) emitter_.Burst(budget_, {0, 0});
}

void CollectEffect::Arrived() {
  // With a target, the collider decides and calls LowerBudget itself; without one the arrival is
  // counted here. Counting in both places would switch the effect off too early.
  if (target != nullptr) {
    target->OnParticleArrived(*this);
  } else {
    LowerBudget();
  }
}

void CollectEffect::LowerBudget() {
  // The arrival that brings the count from 1 to 0 hides the node. A further arrival would make it
  // negative, so it is set back to 0.
  if (--budget_ <= 0) {
    budget_ = 0;
    node()->SetActive(false);
  }
}

void CollectEffect::Update(float dt) {
  if (!emitter_.finished()) emitter_.Update(dt);
}

void CollectEffect::Draw(engine::DrawContext& ctx) const {
  for (const engine::Particle& p : emitter_.particles()) {
    // The particle's position is its centre while the rectangle starts at a corner, so half the
    // size is taken off: size 40 at (100, 50) gives a rectangle at (80, 30) with sides of 40.
    engine::DrawCommand& c = ctx.Add(engine::DrawKind::Picture,
                                     {p.position.x - p.size / 2, p.position.y - p.size / 2, p.size, p.size});
    c.picture = sprite;
    c.color = p.colour;
    // Multiplying keeps the particle's own alpha and applies that of the drawing context on top.
    c.color.a *= ctx.alpha;
    c.preserveAspect = true;
  }
}

void CoinCollider::Bind(engine::Binder& b) {
  if (Ui::HasPart(node(), "audioController")) b("audioController", audioController);
}

void CoinCollider::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  coinCollectAudio = ctx.String(j, "coinCollectAudio", coinCollectAudio);
  xpCollectAudio = ctx.String(j, "xpCollectAudio", xpCollectAudio);
  scoreCollectAudio = ctx.String(j, "scoreCollectAudio", scoreCollectAudio);
}

void CoinCollider::OnParticleArrived(CollectEffect& effect) {
  const std::string& tag = effect.node()->tag();
  // The tag of the effect's node picks the sound, so the three effects must be tagged "coin", "xp"
  // and "score" exactly.
  const std::string* clip = tag == "coin"    ? &coinCollectAudio
                            : tag == "xp"    ? &xpCollectAudio
                            : tag == "score" ? &scoreCollectAudio
                                             : nullptr;
  if (clip == nullptr) return;  // not one of the bar's effects
  // The music setting silences the sound but not the countdown after it. If LowerBudget were
  // skipped too, the effect's node would stay active with sound off.
  if (AudioController::IsMusicOn() && audioController != nullptr) audioController->Play(*clip, 1);
  effect.LowerBudget();
}

}  // namespace Zekora::Controllers

namespace Zekora::Controllers {

// ---- the bar ----------------------------------------------------------------------------

void TopBarController::Bind(engine::Binder& b) {
  // Parts the layout lacks stay null, which is why the methods below test each widget before use.
  // One bar class can thus serve layouts that show different counters.
  auto opt = [this, &b](const char* name, auto*& ref) {
    if (Ui::HasPart(node(), name)) b(name, ref);
  };
  opt("container", container);
  opt("coinText", coinText);
  opt("scoreText", scoreText);
  opt("level", level);
  opt("nextLevel", nextLevel);
  opt("barLevel", barLevel);
  opt("coinCollectEffect", coinCollectEffect);
  opt("xpCollectEffect", xpCollectEffect);
  opt("scoreCollectEffect", scoreCollectEffect);
  opt("audioController", audioController);
  opt("objLoading", objLoading);
}

void TopBarController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  interruptTime = ctx.Float(j, "interruptTime", interruptTime);
  gameCardPrfb = ctx.String(j, "gameCardPrfb", gameCardPrfb);
  coinStartAudio = ctx.String(j, "coinStartAudio", coinStartAudio);
  levelUpAudio = ctx.String(j, "levelUpAudio", levelUpAudio);
  newGameAudio = ctx.String(j, "newGameAudio", newGameAudio);
}

void TopBarController::Awake() {
  // The bar's items explain themselves when tapped.
  for (const char* item : {"coin", "Score", "level"}) {
    // The names are case-sensitive, with "Score" capitalised, and TooltipText compares the same
    // spellings. Rename a node in all three places: layout, this list and the tooltip texts.
    Node* n = node()->FindDescendant(item);
    auto* b = n != nullptr ? n->GetComponent<engine::Button>() : nullptr;
    if (b == nullptr) continue;
    // The listener holds references to the nodes instead of `this`, so a tap after the bar or the
    // item is gone does nothing.
    NodeRef self(node()), target(n);
    b->AddListener([self, target] {
      if (TopBarController* bar = BarOf(self)) bar->ShowTooltip(target.Get());
    });
  }
}

void TopBarController::Start() {
  // Dialogs are created under `container`; a layout that does not name one gets the root canvas.
  if (container == nullptr) container = Ui::FindCanvas(node());
  for (CollectEffect* effect : {coinCollectEffect, xpCollectEffect, scoreCollectEffect}) {
    // An effect whose target is already set keeps it, and one without a target name is left alone.
    // If the named node has no CoinCollider the target stays null and the effect counts its own
    // arrivals.
    if (effect == nullptr || effect->target != nullptr || effect->targetName.empty()) continue;
    if (Node* n = node()->FindDescendant(effect->targetName))
      effect->target = n->GetComponent<CoinCollider>();
  }
  RefreshAll();
}

void TopBarController::RefreshAll() {
  UpdateCoinText();
  UpdateXpText();
  UpdateScoreText();
}

void TopBarController::UpdateCoinText() {
  Models::GameData* gd = Store();
  if (gd == nullptr || coinText == nullptr) return;
  coinText->SetText(std::to_string(gd->user.coin));
  Ui::PlayAnimation(coinText->node(), "coin_xp_add");
}

void TopBarController::UpdateXpText() {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  const Models::UserModel& u = gd->user;
  if (nextLevel != nullptr) {
    nextLevel->SetText(std::to_string(u.xp) + "/" + std::to_string(u.next_xp));
    Ui::PlayAnimation(nextLevel->node(), "coin_xp_add");
  }
  if (level != nullptr) {
    level->SetText(std::to_string(u.level));
    Ui::PlayAnimation(level->node(), "coin_xp_add");
  }
  if (barLevel != nullptr) {
    // A level that needs no experience (next_xp 0) shows an empty bar rather than dividing by 0.
    float fill =
        (u.xp == 0 || u.next_xp == 0) ? 0.f : static_cast<float>(u.xp) / static_cast<float>(u.next_xp);
    // Examples: 30 of 120 fills 0.25 of the bar, and 150 of 100 would be 1.5 and is cut to 1.
    barLevel->fillAmount = std::clamp(fill, 0.f, 1.f);
  }
}

void TopBarController::UpdateScoreText() {
  Models::GameData* gd = Store();
  if (gd == nullptr || scoreText == nullptr) return;
  scoreText->SetText(AnalyticsHelper::ValueText(gd->user.score));
  Ui::PlayAnimation(scoreText->node(), "coin_xp_add");
}

// Takes the new balance, not a difference: UpdateCoin(50) leaves the player with 50 coins whatever
// was there before. ChangeUserCSX is the method that adds.
void TopBarController::UpdateCoin(int amount) {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  gd->user.coin = amount;
  gd->Save();
  RefreshAll();
}

// Sets all three values to the totals given, as one group with one save, so the level and its
// progress bar cannot be stored out of step.
void TopBarController::UpdateXP(int xp, int levelValue, int nextXp) {
  Models::GameData* gd = Store();
  if (gd == nullptr) return;
  gd->user.xp = xp;
  gd->user.level = levelValue;
  gd->user.next_xp = nextXp;
  gd->Save();
  RefreshAll();
}

void TopBarController::PlaySound(const std::string& clip) {
  if (audioController != nullptr) audioController->Play(clip, 1);
}

namespace {
// A free function with a NodeRef is used instead of a member, because the bar can vanish during
// the wait and `this` would then dangle. The arguments are copied into the sequence and survive
// the pause.
engine::Sequence RefreshAfter(NodeRef bar, float seconds, int which) {
  co_await engine::Wait(seconds);
  TopBarController* b = BarOf(bar);
  if (b == nullptr) co_return;
  if (which == kCoin) b->UpdateCoinText();
  if (which == kXp) b->UpdateXpText();
  if (which == kScore) b->UpdateScoreText();
}
}  // namespace

void TopBarController::RefreshLater(int which) {
  // The delay leaves the old number on screen while particles fly. The text is read from the store
  // when the wait ends, so overlapping refreshes all show the latest total.
  world()->StartSequence(node(), RefreshAfter(NodeRef(node()), interruptTime, which), "counter refresh");
}

engine::Sequence TopBarController::ChangeUserCSX(int amountOfCoin, int amountOfXp, float amountOfScore,
                                                 std::string itemType, std::string itemID,
                                                 MessageController* messageController, Function onFinished,
                                                 float startDelay) {
  // What the sequence needs from the bar and the dialog is captured here, before the first pause.
  // After a pause the bar may be destroyed, so the code below goes through BarOf(self) and must
  // not touch members directly.
  NodeRef self(node());
  const bool hasDialog = messageController != nullptr;
  NodeRef dialogRef(hasDialog ? messageController->node() : nullptr);
  // Tells whether the big effects should play: yes without a dialog, otherwise only while the
  // dialog exists and is open. It is asked again for each currency, so closing the dialog during
  // the coin effect lets experience update without particles.
  auto celebrated = [hasDialog, dialogRef] {
    if (!hasDialog) return true;
    Node* d = dialogRef.Get();
    auto* mc = d != nullptr ? d->GetComponent<MessageController>() : nullptr;
    return mc != nullptr && mc->isOpen;
  };

  if (startDelay > 0) co_await engine::Wait(startDelay);
  Models::GameData* gd = Store();
  // Without a store the sequence ends here, and onFinished is not called.
  if (gd == nullptr) co_return;
  // Amounts are differences and may be negative. All three are stored and saved before any effect
  // starts, so leaving the screen halfway through loses no reward; only startDelay comes earlier.
  gd->user.coin += amountOfCoin;
  gd->user.xp += amountOfXp;
  gd->user.score += amountOfScore;
  gd->Save();

  if (amountOfCoin != 0) {
    if (amountOfCoin > 0 && celebrated()) {
      co_await engine::Wait(0.5);
      GameAnalytics::Resource(ResourceFlow::Source, Events::CurrencyCoin, amountOfCoin, itemType, itemID);
      if (TopBarController* b = BarOf(self)) {
        AnalyticsHelper::SendAnalyticsData(b->node(), Events::KeyCoinsReceived,
                                           static_cast<float>(amountOfCoin));
        b->PlaySound(b->coinStartAudio);
        // At most 30 particles fly: 250 coins still show 30, while the text goes up by the full
        // amount.
        if (b->coinCollectEffect != nullptr) b->coinCollectEffect->Play(std::min(amountOfCoin, 30));
        b->RefreshLater(kCoin);
      }
      // This pause gives the coin effect time on its own before the experience effect starts.
      co_await engine::Wait(2);
    } else {
      TopBarController* b = BarOf(self);
      if (b != nullptr) b->UpdateCoinText();
      // The sign is turned because a payment arrives as a negative amount: -50 is reported as 50
      // coins spent.
      GameAnalytics::Resource(ResourceFlow::Sink, Events::CurrencyCoin, -amountOfCoin, itemType, itemID);
      if (b != nullptr)
        AnalyticsHelper::SendAnalyticsData(b->node(), Events::KeyCoinsPaid,
                                           static_cast<float>(-amountOfCoin));
    }
  }

  if (amountOfXp > 0) {
    GameAnalytics::Resource(ResourceFlow::Source, Events::CurrencyXP, amountOfXp, itemType, itemID);
    if (TopBarController* b = BarOf(self)) {
      // The request goes out before the experience effect, so its reply, and the level-up dialog,
      // may come while particles are still flying. The experience is already stored at this point,
      // whether or not the check starts.
      b->CheckForNextLevel();
    } else {
      engine::LogWarning("ChangeUserCSX: the level-up check could not start: the top bar is gone");
    }
    if (celebrated()) {
      if (TopBarController* b = BarOf(self)) {
        b->PlaySound(b->coinStartAudio);
        if (b->xpCollectEffect != nullptr) b->xpCollectEffect->Play(std::min(amountOfXp, 30));
        b->RefreshLater(kXp);
      }
      co_await engine::Wait(2);
    } else if (TopBarController* b = BarOf(self)) {
      b->UpdateXpText();
    }
  }

  if (amountOfScore != 0) {
    if (amountOfScore > 0 && celebrated()) {
      GameAnalytics::Resource(ResourceFlow::Source, Events::CurrencyScore, amountOfScore, itemType, itemID);
      if (TopBarController* b = BarOf(self)) {
        b->PlaySound(b->coinStartAudio);
        // The cast drops the fraction, so a score gain of 2.7 sends 2 particles.
        if (b->scoreCollectEffect != nullptr) b->scoreCollectEffect->Play(static_cast<int>(amountOfScore));
        b->RefreshLater(kScore);
      }
    } else {
      GameAnalytics::Resource(ResourceFlow::Sink, Events::CurrencyScore, -amountOfScore, itemType, itemID);
      if (TopBarController* b = BarOf(self)) b->UpdateScoreText();
    }
  }

  // No pause follows the score effect, so onFinished can run while its particles are still in the
  // air.
  if (onFinished) onFinished();
  co_await engine::Wait(0.5);
}

// Turns a text such as "coin:50,xp:10" into a map. Names that do not occur keep the defaults
// below, so callers can look up these five without testing. A repeated name keeps its last value,
// and blanks are not trimmed: "coin:5, xp:3" yields the key " xp" and leaves "xp" at "0".
std::map<std::string, std::string> TopBarController::splitRewards(const std::string& Rewards) {
  std::map<std::string, std::string> out{
      {"coin", "0"}, {"double_coin", "false"}, {"xp", "0"}, {"sundry", "0"}, {"score", "0"}};
  size_t start = 0;
  while (start <= Rewards.size()) {
    size_t end = Rewards.find(',', start);
    if (end == std::string::npos) end = Rewards.size();
    std::string part = Rewards.substr(start, end - start);
    size_t colon = part.find(':');
    // A part without a colon, an empty one included, is skipped.
    if (colon != std::string::npos) {
      // "name:value"; a further colon ends the value.
      size_t next = part.find(':', colon + 1);
      // For "coin:50:x" the colons are at 4 and 7, so the value has 7 - 4 - 1 = 2 characters,
      // "50".
      out[part.substr(0, colon)] =
          part.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    }
    // Steps over the comma. After the last part `end` is the length of the text, so `start` passes
    // it and the loop ends.
    start = end + 1;
  }
  return out;
}

// ---- level-up ---------------------------------------------------------------------------

void TopBarController::CheckForNextLevel() {
  NodeRef self(node());
  // The request object is local and gone when this method returns, so the callbacks capture the
  // bar's reference and nothing of `ws`.
  WebServiceController<Models::LevelUpModel> ws;
  ws.Request(
      node(), kAddLevelPath, "GET", true,
      [self](long long, Models::LevelUpModel reply) {
        if (TopBarController* b = BarOf(self)) b->OnLevelUp(reply);
      },
      [self](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogWarning("Retrofit Error on checkForNextLevel: " + error);
        if (TopBarController* b = BarOf(self))
          MessageController::ShowCheckInternetConnection(b->container, nullptr);
      });
}

void TopBarController::OnLevelUp(const Models::LevelUpModel& reply) {
  // A false status ends the matter quietly: no dialog, no reward and no change to the store.
  if (!reply.status) return;
  engine::World* w = world();
  if (w == nullptr || container == nullptr) return;
  Node* dlg = w->Instantiate(kLevelUpBack, container);
  if (dlg == nullptr) return;
  auto* mc = dlg->GetComponent<MessageController>();
  // A template without a MessageController gets one here, so the code below can use `mc` untested.
  if (mc == nullptr) mc = dlg->AddComponent<MessageController>();
  // A reply without rewards is treated as one with a default RewardModel, which spares the
  // callback a test.
  Models::RewardModel rewards = reply.rewards.value_or(Models::RewardModel{});
  // The body is found by its position in the template, not by name, so the order of the dialog's
  // children must stay as it is.
  Node* body = dlg->Child(1);
  Node* rewardsRow = body != nullptr ? body->FindDescendant("rewards") : nullptr;
  if (body != nullptr) Ui::SetText(body->FindDescendant("LevelText"), std::to_string(reply.level));
  if (rewardsRow != nullptr) Ui::SetText(rewardsRow->FindChild("Text"), "+" + std::to_string(rewards.coin));

  NodeRef dlgRef(dlg);
  if (auto* button = dlg->GetComponent<engine::Button>()) {
    button->AddListener([dlgRef] {
      if (Node* d = dlgRef.Get())
        if (auto* m = d->GetComponent<MessageController>()) m->CloseCustomDialog(true);
    });
    closeBtn = button;
  }

  NodeRef self(node());
  NodeRef rowRef(rewardsRow);
  // The reply belongs to the server callback and ends with it, so the dialog's callback gets its
  // own copy.
  Models::LevelUpModel r = reply;
  mc->ShowCustomDialog(
      false,
      [self, dlgRef, rowRef, r, rewards] {
        TopBarController* b = BarOf(self);
        if (b == nullptr) return;
        b->PlaySound(b->levelUpAudio);
        Node* d = dlgRef.Get();
        MessageController* m = d != nullptr ? d->GetComponent<MessageController>() : nullptr;
        // The reward goes through the normal path with the dialog passed along, so effects play
        // while it is open. Experience in the reward triggers another level check, which lets one
        // reply lead to several level-ups in a row. The score amount is 0, so that part is
        // skipped.
        b->world()->StartSequence(
            b->node(),
            b->ChangeUserCSX(rewards.coin, rewards.xp, 0, std::string(Events::ItemLevelUpRewards),
                             Events::ItemLevelUpToLevel(r.level), m, nullptr, 0),
            "level-up rewards");
        b->ShowNewGameDialog(rewards.unLockedGames);
        // Writes the experience, level and next goal from the server's reply as totals; coins are
        // left to the sequence started above.
        b->UpdateXP(r.xp, r.level, r.next_xp);
        if (Node* row = rowRef.Get())
          if (auto* group = row->GetComponent<engine::LayoutGroup>()) group->ForceRebuild();
      },
      false);

  // Advice to players who could not get their account back without a contact.
  Models::GameData* gd = Store();
  // Levels 3, 6, 9 and so on qualify, and only when both contacts are missing; an email or a phone
  // number alone is enough to skip the advice.
  if (gd != nullptr && gd->user.level % 3 == 0 && gd->user.email.empty() && gd->user.phone.empty()) {
    // The button captures the world instead of the bar, so it still works when the bar is gone.
    engine::World* world = w;
    MessageController::ShowAlertDialog(container, "راهنما",
                                       "آفرین، بهت تبریک میگم بابت ارتقا سطح. بهت پیشنهاد میکنم که حتما "
                                       "شماره موبایل یا ایمیلت رو ثبت کنی تا اگر "
                                       "رمز حسابت رو فراموش کردی، ما بتونیم کمکت کنیم.",
                                       "ﻪﺷﺎﺑ ", [world] { world->LoadSceneAsync("profile"); });
  }
}

void TopBarController::ShowNewGameDialog(const std::vector<int>& newGames) {
  // OnLevelUp calls this for every level gained, so an empty list is a normal case and opens
  // nothing.
  if (newGames.empty()) return;
  engine::World* w = world();
  if (w == nullptr || container == nullptr) return;
  Node* dlg = w->Instantiate(kNewGameUnLocked, container);
  if (dlg == nullptr) return;
  auto* mc = dlg->GetComponent<MessageController>();
  if (mc == nullptr) mc = dlg->AddComponent<MessageController>();
  Node* body = dlg->Child(1);
  Node* playButton = body != nullptr ? body->Child(2) : nullptr;
  NodeRef self(node()), dlgRef(dlg);
  // The ids are copied because the callback below may run after the caller's reward data is gone.
  std::vector<int> ids = newGames;

  if (playButton != nullptr) {
    // The play button leads to one game, so it is hidden when several are unlocked together.
    playButton->SetActive(ids.size() == 1);
    if (ids.size() == 1)
      if (auto* b = playButton->GetComponent<engine::Button>())
        b->AddListener([self, id = ids[0]] {
          TopBarController* bar = BarOf(self);
          if (bar == nullptr) return;
          if (bar->objLoading != nullptr) bar->objLoading->SetActive(true);
          Models::MiniGameTypeModel* game = Helpers::Helper::FindMiniGameByID(id);
          // The chosen game is handed over before the scene change is requested, so it is in place
          // when the "game" scene starts.
          if (game != nullptr && startExercisePlay) startExercisePlay(*game);
          bar->world()->LoadSceneAsync("game");
        });
  }
  if (auto* closer = dlg->GetComponent<engine::Button>())
    closer->AddListener([dlgRef] {
      if (Node* d = dlgRef.Get())
        if (auto* m = d->GetComponent<MessageController>()) m->CloseCustomDialog(true);
    });

  mc->ShowCustomDialog(
      false,
      [self, dlgRef, ids] {
        TopBarController* bar = BarOf(self);
        Node* d = dlgRef.Get();
        if (bar == nullptr || d == nullptr) return;
        bar->PlaySound(bar->newGameAudio);
        // The cards' row is also found by position: child 1 of the body, which is child 1 of the
        // dialog. Without it the games are still unlocked, just without cards.
        Node* row = d->Child(1) != nullptr ? d->Child(1)->Child(1) : nullptr;
        for (int id : ids) {
          Models::MiniGameTypeModel* game = Helpers::Helper::FindMiniGameByID(id);
          // An id without a known game is passed over, and the remaining ids are still handled.
          if (game == nullptr) continue;
          // The unlock is set and saved before any card is made, so a missing row or card template
          // cannot lose it.
          game->isUnlocked = true;
          if (Models::GameData* gd = Store()) gd->Save();
          if (row == nullptr) continue;
          Node* card = bar->world()->Instantiate(bar->gameCardPrfb, row);
          if (card == nullptr) continue;
          if (auto* view = card->GetComponent<MiniGameCardView>())
            view->setCardProperties(*game, nullptr, nullptr, true);
          // The card starts enlarged, 3 wide by 2.5 high, and the tween brings it down to normal
          // size in 2 seconds with a bounce.
          card->rect.scale = {3, 2.5f};
          bar->world()->tweens().Scale(card, {1, 1}, 2).SetEase(engine::Ease::OutBounce);
        }
      },
      false);
}

void TopBarController::ChangeScene(const std::string& scene) {
  if (world() != nullptr) world()->LoadSceneAsync(scene);
}

// Looks the text up by the item's node name, with the spellings used in Awake; an unknown name
// gives an empty text.
std::string TopBarController::TooltipText(const std::string& itemName) {
  if (itemName == "coin") return "با سکه میتونی راحت تر رقیبات رو \n شکست بدی و سریعتر پیشرفت کنی.";
  if (itemName == "Score")
    return "سعی کن با بردن رقابت هات\n آی کیو رو زیاد کنی. چون باعث\n میشه تو رتبه بندی بیای بالا.";
  if (itemName == "level")
    return "هر چی بیشتر بازی کنی تجربه ات هم\n زیاد میشه. با به دست آوردن تعداد\nخاصی تجربه میری به سطح بعد "
           "و\nهر "
           "چی هم که سطحت بیشتر بشه،\n باعث میشه امکانات بیشتری از بازی\n برات باز بشن.";
  return "";
}

void TopBarController::ShowTooltip(Node* item) {
  if (item == nullptr) return;
  MessageController::ShowToolTip(this, TooltipText(item->name()), item, container, true, nullptr, false, "",
                                 true);
}

}  // namespace Zekora::Controllers
