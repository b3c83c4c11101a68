/*
 * Drives the demo scene through TestDriver and checks that taps and logo spins are counted.
 */
#include "engine/app/demo.h"

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

TEST(Demo, TheButtonCountsTapsAndTheSequenceSpinsTheLogo) {
  RegisterDemoBehaviours(ComponentRegistry::Global());
  TestDriver d;
  ASSERT_TRUE(d.StartScene("demo"));
  auto* demo = d.Find("Canvas")->GetComponent<EngineDemo>();
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(d.Tap("Canvas/btn_tap")) << d.lastError();
  // The label is a child of the button, and a tap on it still counts for the button.
  ASSERT_TRUE(d.Tap("Canvas/btn_tap/label")) << d.lastError();
  EXPECT_EQ(demo->taps(), 2);
  d.Advance(1.5);
  EXPECT_EQ(demo->spins(), 0);
  d.Advance(2.0);
  EXPECT_EQ(demo->spins(), 1);
  EXPECT_EQ(d.Find("Canvas/logo")->rect.rotation, 0.f);
}

}  // namespace
}  // namespace engine
