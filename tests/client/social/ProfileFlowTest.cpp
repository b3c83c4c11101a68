// Personal pages and the player search on the home screen against a real norvane-server.
#include "client/social/profile/PersonalPageController.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "tests/client/social/SocialFlowFixture.h"

namespace social_test {
namespace {

// Drives the personal page and the player search through the home screen's node tree. Most checks
// read widget state after simulated time has passed. A test opens the home screen for a new guest
// first, since Page() and Search() look below the Canvas node. Both look the node up again on each
// call and return null when the dialog is not there. The page is filled either by a tap and a
// server answer or by handing Render() a model built in the test.
class ProfileFlow : public SocialFlow {
 protected:
  PersonalPageController* Page() {
    Node* n = d.Find("Canvas")->FindDescendant("personalPageDialog");
    return n != nullptr ? n->GetComponent<PersonalPageController>() : nullptr;
  }
  UsersSearchingController* Search() {
    Node* n = d.Find("Canvas")->FindDescendant("usersSearchingPage");
    return n != nullptr ? n->GetComponent<UsersSearchingController>() : nullptr;
  }
};

TEST_F(ProfileFlow, OwnPageFromTheHomeAvatarCountsUpItsNumbers) {
  ASSERT_NO_FATAL_FAILURE(OpenHome(NewGuest(0)));
  // The home screen's avatar button leads here.
  Node* avatar = d.Find("Canvas")->FindDescendant("playerCard")->FindChild("avatar");
  ASSERT_TRUE(d.Tap(avatar)) << d.lastError();
  ASSERT_TRUE(Settled());
  d.Advance(0.5);
  PersonalPageController* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->node()->activeSelf());
  // Exactly one event is expected, and its last part names the place the page was opened from.
  EXPECT_EQ(analytics.CountDesign("GuiClick:UserAvatar:FromMainPage"), 1u);
  EXPECT_EQ(page->username->text(), DataManager::gameData->user.username);
  EXPECT_TRUE(page->editProfile->activeSelf());
  // The numbers count up over time, so they are read only after two more seconds.
  d.Advance(2);
  Shot("profile");
  // A new player: no matches, three empty pies, no medals.
  EXPECT_EQ(page->AllGamesText->text(), "0");
  for (engine::Image* pie : page->Pies) EXPECT_FLOAT_EQ(pie->fillAmount, 0.f);
  // Child 0 is the note for an empty medal row. It stays in the container, so no medals means one
  // child, not zero.
  EXPECT_TRUE(page->medalsContainer->Child(0)->activeSelf());
  EXPECT_EQ(page->medalsContainer->childCount(), 1u);

  page->OnCloseDialog();
  d.Advance(1);
  EXPECT_FALSE(page->node()->activeSelf());
  // Closing puts placeholders back, so the next opening does not start with the last player's
  // values.
  EXPECT_EQ(page->username->text(), "_____");
  EXPECT_EQ(page->score->text(), "-");
}

TEST_F(ProfileFlow, AnotherPlayersPageDrawsTheirMatchesRankAndMedals) {
  ASSERT_NO_FATAL_FAILURE(OpenHome(NewGuest(0)));
  PersonalPageController* page = Page();
  ASSERT_NE(page, nullptr);
  Zekora::Models::PersonalModel other;
  other.userProfile = Zekora::Models::UserModel{};
  other.userProfile->username = "someone_else";
  other.userProfile->rank = 2;
  other.userProfile->score = 1234.5f;
  // Ten matches in total, the sum behind the texts and the pie fractions below.
  other.gameinfo = Zekora::Models::GameInfo{6, 2, 2};  // wins, losses, draws
  Zekora::Models::MedalModel medal;
  medal.game = DataManager::gameData->miniGameTypes.at(0).id;
  medal.total = 5;
  // The same medal twice must give two entries, because Render() does not merge duplicates.
  other.medals = {medal, medal};
  // Render() is called directly here, so the test activates the dialog itself.
  page->node()->SetActive(true);
  page->Render(other);
  d.Advance(3);
  Shot("profile_other");
  EXPECT_EQ(page->AllGamesText->text(), "10");
  EXPECT_EQ(page->WinsText->text(), "6");
  EXPECT_EQ(page->LosesText->text(), "2");
  EXPECT_EQ(page->equalsText->text(), "2");
  // Each fraction includes the ones before it: 6/10 = 0.6, then (6+2)/10 = 0.8, then (6+2+2)/10 =
  // 1.
  EXPECT_FLOAT_EQ(page->Pies[0]->fillAmount, 0.6f);
  EXPECT_FLOAT_EQ(page->Pies[1]->fillAmount, 0.8f);
  EXPECT_FLOAT_EQ(page->Pies[2]->fillAmount, 1.f);
  EXPECT_EQ(page->score->text(), "1234.5");
  // The edit button belongs to the player's own page, and this username is not the signed-in one.
  EXPECT_FALSE(page->editProfile->activeSelf());
  EXPECT_TRUE(page->Medal->activeSelf());
  EXPECT_EQ(page->MedalRankText->text(), "2");
  EXPECT_FALSE(page->medalsContainer->Child(0)->activeSelf());
  // Three children are the hidden empty-row note at index 0 and the two medals, so medals start at
  // index 1.
  ASSERT_EQ(page->medalsContainer->childCount(), 3u);
  auto* mc = page->medalsContainer->Child(1)->GetComponent<MedalController>();
  ASSERT_NE(mc, nullptr);
  // A total of 5 lies beyond the last picture, so the last one is used and the count carries the
  // rest.
  EXPECT_EQ(mc->level->sprite, mc->medals.back());
  EXPECT_TRUE(mc->count->activeSelf());
  // Drawn again for the next player: the medal row does not grow.
  other.medals = {};
  page->Render(other);
  d.Advance(0.2);
  EXPECT_EQ(page->medalsContainer->childCount(), 1u);
  EXPECT_TRUE(page->medalsContainer->Child(0)->activeSelf());
}

TEST_F(ProfileFlow, UnknownRivalOnlySaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenHome(NewGuest(0)));
  ASSERT_TRUE(HomeController::openProfileDialog);
  // Id 0 stands for a rival who is not known; the dialog must stay closed even after the request
  // has settled.
  HomeController::openProfileDialog(0, "FromCompetitionPage");
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(Page()->node()->activeSelf());
}

TEST_F(ProfileFlow, SearchNeedsThreeCharactersAndDropsAStaleSearch) {
  const std::string token = NewGuest(0);
  ASSERT_NO_FATAL_FAILURE(OpenHome(token));
  UsersSearchingController* search = Search();
  ASSERT_NE(search, nullptr);
  search->Load();
  d.Advance(1);
  ASSERT_TRUE(search->node()->activeSelf());
  // Guests are not found by name: the one to find has signed up.
  const std::string pal = "pal" + std::to_string(::getpid());
  auto signedUp = Http().Post("/user_management/", "username=" + pal + "&password=Secret12345",
                              "application/x-www-form-urlencoded");
  ASSERT_TRUE(signedUp);
  ASSERT_EQ(signedUp->status, 200) << signedUp->body;
  // A missing id becomes -1, which the comparison with the created match would then expose.
  const int palId = nlohmann::json::parse(signedUp->body).value("id", -1);
  const std::string me = pal;
  // Two characters never reach the server.
  search->inputSearch->SetText(me.substr(0, 2));
  search->GetUsersList();
  // An empty webService shows that the length check comes before any request is made.
  EXPECT_FALSE(search->webService.has_value());
  EXPECT_EQ(search->textLoading->text(), UsersSearchingController::kTooShort);
  EXPECT_FALSE(search->resultList->activeSelf());
  // A search overtaken by a newer one is aborted and never draws its answer.
  search->inputSearch->SetText("zzzqqq_nobody");
  search->GetUsersList();
  ASSERT_TRUE(search->webService.has_value());
  // The handle is kept now because the next GetUsersList() replaces the request held in
  // webService.
  const auto stale = search->webService->www();
  search->inputSearch->SetText(me);
  search->GetUsersList();
  EXPECT_NE(search->webService->www(), stale);
  // No time passes between the two searches, so the abort has to happen inside the second
  // GetUsersList() call.
  EXPECT_FALSE(Zekora::Web::WebService::Http().InFlight(stale));
  EXPECT_EQ(search->textLoading->text(), UsersSearchingController::kSearching);
  ASSERT_TRUE(Settled());
  d.Advance(0.5);
  Shot("search");
  ASSERT_TRUE(search->resultList->activeSelf());
  std::vector<Node*> rows = Shown("searchRow");
  ASSERT_FALSE(rows.empty());
  bool foundMe = false;
  for (Node* r : rows) foundMe |= engine::TestDriver::TextOf(r->FindDescendant("username")) == me;
  EXPECT_TRUE(foundMe);
  EXPECT_FALSE(search->textLoading->node()->activeSelf());

  // A result starts a friendly match with that player's record id.
  std::vector<int> created;
  // The recorder replaces the static hook, so the test sees the id without a real match being
  // created.
  UsersSearchingController::createNewGame = [&created](bool extra, bool video, int id) {
    EXPECT_FALSE(extra);
    EXPECT_FALSE(video);
    created.push_back(id);
  };
  // The id check below needs the first row to be the player who has just signed up.
  ASSERT_TRUE(d.Tap(rows[0])) << d.lastError();
  d.Advance(1);
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].first, "بازی جدید");
  ASSERT_TRUE(d.Tap(Shown("simple_dialog")[0]->Find("panel/buttons/btn_ok"))) << d.lastError();
  // The lambda refers to a local vector, so the static hook must be emptied before the test ends.
  UsersSearchingController::createNewGame = nullptr;
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], palId);

  // No one by that name: the message stays and no list shows.
  search->inputSearch->SetText("zzzqqq_nobody");
  // The list is still visible from the earlier search, so this also checks that an empty answer
  // hides it again.
  search->GetUsersList();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(search->textLoading->text(), UsersSearchingController::kNobody);
  EXPECT_TRUE(search->textLoading->node()->activeSelf());
  EXPECT_FALSE(search->resultList->activeSelf());
}

}  // namespace
}  // namespace social_test
