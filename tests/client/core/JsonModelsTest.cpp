#include <gtest/gtest.h>

#include "client/core/models/Models.h"
#include "client/core/serial/Json.h"

using namespace Zekora::Models;
using Zekora::Serial::Decode;

TEST(JsonModels, IQModelDecodes) {
  IQModel m;
  std::string error;
  ASSERT_TRUE(Decode(R"({"status":"ok","description":"خطا","coin":5,"extra":1})", m, error)) << error;
  EXPECT_EQ(m.status, "ok");
  EXPECT_EQ(m.description, "خطا");
  EXPECT_EQ(m.coin, 5);
}
