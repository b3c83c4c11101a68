// The client's settings: their defaults have the forms the services expect, and the readers
// follow a changed setting rather than keeping their own copy.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "client/core/ClientSettings.h"
#include "client/shell/SmallControllers.h"

namespace {

using Zekora::ClientSettings;

// True for exactly 36 characters with dashes at indexes 8, 13, 18 and 23 and hex digits of either
// case elsewhere. An empty string already fails on length. Version and variant digits are not
// looked at, so this checks the form only.
bool IsUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast keeps a negative char away from std::isxdigit, whose behaviour is undefined for
    // negative values other than EOF.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

TEST(ClientSettings, DefaultsHaveTheFormsTheServicesExpect) {
  const std::pair<const char*, const std::string*> uuids[] = {
      {"ad service key", &ClientSettings::adServiceKey},
      {"store video", &ClientSettings::adPlacementStoreVideo},
      {"double coins", &ClientSettings::adPlacementDoubleCoins},
      {"extra game", &ClientSettings::adPlacementExtraGame},
      {"change suggestions", &ClientSettings::adPlacementChangeSuggestions},
      {"exit dialog", &ClientSettings::adPlacementExitDialog},
  };
  for (const auto& [name, value] : uuids) EXPECT_TRUE(IsUuid(*value)) << name << ": " << *value;
  // rfind with position 0 can match only at the start, so 0 means the prefix is there and npos
  // means it is not.
  EXPECT_EQ(ClientSettings::productionServer.rfind("https://", 0), 0u);
  EXPECT_NE(ClientSettings::productionServer.back(), '/');
  for (const std::string* link : {&ClientSettings::storeAppDetailsLink, &ClientSettings::storeDeveloperLink,
                                  &ClientSettings::storeAppDetailsWeb, &ClientSettings::storeDeveloperWeb})
    EXPECT_NE(link->find("{id}"), std::string::npos) << *link;
}

TEST(ClientSettings, StoreLinksFollowTheSettings) {
  using Zekora::Controllers::StoreLinks;
  // These settings are static and outlive the test, so their values are saved here and put back at
  // the end. The checks between are EXPECTs, which do not return early, so a failed one still
  // reaches the restoring lines.
  const std::string savedWeb = ClientSettings::storeAppDetailsWeb;
  const std::string savedLink = ClientSettings::storeDeveloperLink;
  const bool savedUseWeb = StoreLinks::useWebPages;
  ClientSettings::storeAppDetailsWeb = "https://store.example/app/{id}";
  ClientSettings::storeDeveloperLink = "store://dev/{id}";
  StoreLinks::useWebPages = true;
  // The template was changed just above, so this passes only if the link is built from the setting
  // at call time, with {id} replaced by the argument.
  EXPECT_EQ(StoreLinks::AppDetails(ClientSettings::gamePackage), "https://store.example/app/ir.norvane.game");
  StoreLinks::useWebPages = false;
  EXPECT_EQ(StoreLinks::Developer(ClientSettings::developerName), "store://dev/norvane");
  ClientSettings::storeAppDetailsWeb = savedWeb;
  ClientSettings::storeDeveloperLink = savedLink;
  StoreLinks::useWebPages = savedUseWeb;
}

}  // namespace
