/*
 * Pins down when the engine calls Awake, OnEnable, Start, Update, OnDisable and OnDestroy.
 * Recorder components write their calls into a journal, and the tests compare it after adding,
 * toggling, stepping or destroying nodes. Some calls happen at once inside AddComponent or
 * SetActive, while Start, Update and the final removal wait for World::Step. The last test covers
 * name binding, which has to be complete before Awake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Writes each lifecycle call as "name:Call" into a shared journal.
class Recorder : public Behaviour {
 public:
  // Borrows the journal and never frees it; the vector has to outlive the component, down to its
  // OnDestroy.
  Recorder(std::vector<std::string>* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update(float) override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* what) { journal_->push_back(name_ + ":" + what); }
  std::vector<std::string>* journal_;
  std::string name_;
};

TEST(Lifecycle, RunsInTheUsualOrderFromCreationToDestruction) {
  std::vector<std::string> j;  // outlives the world, which still reports OnDestroy
  World world;
  Node* n = world.CreateNode("thing");
  n->AddComponent<Recorder>(&j, "a");
  // No Step has run yet: Awake and OnEnable happen within AddComponent, while Start waits for the
  // first frame.
  EXPECT_EQ(j, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  world.Step(0.1f);
  world.Step(0.1f);
  EXPECT_EQ(j, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update"}));
  j.clear();
  n->SetActive(false);
  world.Step(0.1f);
  n->SetActive(true);
  world.Step(0.1f);
  // Start runs once in a component's life, so switching the node back on brings OnEnable and
  // Update but no second Start. The Step in between adds nothing.
  EXPECT_EQ(j, (std::vector<std::string>{"a:OnDisable", "a:OnEnable", "a:Update"}));
  j.clear();
  // Taken beforehand, because the node pointer is no longer valid after the Step that removes it.
  uint64_t id = n->id();
  n->Destroy();
  world.Step(0.1f);
  EXPECT_EQ(j, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
  EXPECT_EQ(world.FindById(id), nullptr);
}

TEST(Lifecycle, InactiveParentDelaysAwakeAndDisabledComponentSkipsEnableAndStart) {
  std::vector<std::string> j;  // outlives the world, which still reports OnDestroy
  World world;
  Node* parent = world.CreateNode("parent");
  parent->SetActive(false);
  Node* child = parent->CreateChild("child");
  child->AddComponent<Recorder>(&j, "c");
  world.Step(0.1f);
  EXPECT_TRUE(j.empty()) << "nothing runs below an inactive parent";
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());

  auto* r = child->AddComponent<Recorder>(&j, "d");
  r->SetEnabled(false);
  parent->SetActive(true);
  // Written by SetActive itself, before a Step. The disabled "d" is still woken, only without
  // OnEnable.
  EXPECT_EQ(j, (std::vector<std::string>{"c:Awake", "c:OnEnable", "d:Awake"}));
  world.Step(0.1f);
  EXPECT_EQ(j.back(), "c:Update");
  j.clear();
  r->SetEnabled(true);
  world.Step(0.1f);
  // "d" starts before "c" updates although "c" comes first, so pending Starts are run ahead of the
  // frame's Updates.
  EXPECT_EQ(j, (std::vector<std::string>{"d:OnEnable", "d:Start", "c:Update", "d:Update"}));
}

TEST(Lifecycle, DestructionWaitsForTheEndOfTheFrameAndStopsUpdatesAtOnce) {
  std::vector<std::string> j;  // outlives the world, which still reports OnDestroy
  World world;
  // Updated before the victim: it destroys the victim from its Update.
  struct Killer : Behaviour {
    Node* target = nullptr;
    bool sawItStillThere = false;
    void Update(float) override {
      // Acts once: target is cleared below, as the node is gone after this frame and must not be
      // touched again.
      if (!target) return;
      target->Destroy();
      sawItStillThere = target->world()->FindById(target->id()) != nullptr && target->destroyed();
      target = nullptr;
    }
  };
  // Created before the victim so that it updates first. Otherwise the victim would already have
  // had its Update, and the journal could not show that Destroy stops it at once.
  auto* killer = world.CreateNode("killer")->AddComponent<Killer>();
  Node* victim = world.CreateNode("victim");
  victim->AddComponent<Recorder>(&j, "v");
  Node* child = victim->CreateChild("child");
  child->AddComponent<Recorder>(&j, "c");
  // Gets Start and the first Update out of the way, so that the journal afterwards holds only the
  // destruction.
  world.Step(0.1f);
  j.clear();
  killer->target = victim;
  uint64_t victimId = victim->id(), childId = child->id();
  world.Step(0.1f);
  EXPECT_TRUE(killer->sawItStillThere) << "the node lives until the end of the frame";
  EXPECT_EQ(world.FindById(victimId), nullptr);
  EXPECT_EQ(world.FindById(childId), nullptr);
  EXPECT_EQ(j, (std::vector<std::string>{"c:OnDisable", "c:OnDestroy", "v:OnDisable", "v:OnDestroy"}))
      << "no Update after Destroy, children go first";
  EXPECT_EQ(world.Find("victim"), nullptr);
}

TEST(Lifecycle, ReferencesAreBoundByNameBeforeAwake) {
  World world;
  struct Screen : Behaviour {
    Node* objLoading = nullptr;
    Node* missing = nullptr;
    bool boundAtAwake = false;
    void Bind(Binder& b) override {
      b("objLoading", objLoading);
      b("nowhere", missing);
    }
    void Awake() override { boundAtAwake = objLoading != nullptr; }
  };
  Node* root = world.CreateNode("screen");
  // Keeps Awake, and with it the binding, waiting until the log is being captured.
  root->SetActive(false);
  // The target lies two levels down and is bound by its bare name, so the search covers
  // descendants, not only children.
  root->CreateChild("panel")->CreateChild("objLoading");
  auto* s = root->AddComponent<Screen>();
  LogCapture log;
  root->SetActive(true);
  EXPECT_TRUE(s->boundAtAwake);
  EXPECT_EQ(s->objLoading, root->Find("panel/objLoading"));
  EXPECT_EQ(s->missing, nullptr);
  EXPECT_TRUE(log.Contains("'nowhere'")) << "a missing screen part is reported";
}

}  // namespace
}  // namespace engine
