/*
 * Fetches a player's profile and draws it as texts, animated counts and pies, a rank badge and a
 * row of medals, and also runs the live search for other players. Other screens reach the page
 * through the hook set in Awake, which leads to OpenProfileDialog, the web request and then
 * Render. Render instantiates the medals and lets MedalController fill them. The search holds its
 * current request in webService, and a change of text aborts it before the next one starts.
 */
#include "client/social/profile/PersonalPageController.h"

#include <charconv>
#include <cmath>

#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/platform/http/UrlEncoding.h"
#include "client/platform/image/PictureTarget.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/HomeController.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/home/AvatarView.h"
#include "client/shell/home/Pages.h"
#include "client/social/avatar/AvatarController.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Node;
using Project::Common::Controllers::DataManager;

namespace {

void Say(Node* n, const std::string& text) {
  if (engine::Text* t = Ui::FirstText(n)) t->SetText(text);
}

// A node without an avatar figure below it is left alone, so callers need not check their prefab
// first.
void SetAvatar(Node* n, const std::optional<Models::AvatarModel>& avatar) {
  if (n == nullptr) return;
  if (auto* v = n->GetComponentInChildren<AvatarController>()) v->setAvatarItems(avatar);
}

// Gives the shortest text that reads back as the same float, without trailing zeros: 12.5 stays
// "12.5" and 40 becomes "40". to_chars writes no terminating zero, so the end comes from r.ptr.
std::string Decimal(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Counts code points by skipping continuation bytes, which have the form 10xxxxxx. Two Persian
// letters take four bytes but count as 2, so a length limit means the same in both scripts.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

// ---- medal

std::pair<int, int> MedalController::LevelAndBadge(const Models::MedalModel& medal, int n) {
  // The pair holds the picture index, where -1 means none, and the badge number, where 0 hides the
  // badge. A medal of game 0 has no level picture and its badge counts the wins after the first,
  // so a total of 3 gives {-1, 2}.
  if (medal.game == 0) return {-1, medal.total >= 2 ? medal.total - 1 : 0};
  // A mini-game medal of level 0 has no level yet: it shows the first picture, no badge.
  if (n <= 0) return {-1, 0};
  if (medal.total <= 0) return {0, 0};
  // With five pictures a total of 3 gives {2, 0}. A total of 7 stays on the last picture and the
  // badge carries the rest, {4, 2}.
  if (medal.total <= n) return {medal.total - 1, 0};
  return {n - 1, medal.total - n};
}

// The level shown is the full total, not the picture index, so it goes on rising after the
// pictures run out.
std::string MedalController::TooltipText(const std::string& persianTitle, int total) {
  return "اول شدن در چالش " + persianTitle + "   <color=blue> سطح " + std::to_string(total) + "</color>";
}

// The order of the list is the order of the levels, as LevelAndBadge indexes into it. Entries that
// are not strings are skipped and later ones move up; without an array the present list stays.
void MedalController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  if (auto it = j.find("medals"); it != j.end() && it->is_array()) {
    medals.clear();
    for (const auto& m : *it)
      if (m.is_string()) medals.push_back(m.get<std::string>());
  }
  (void)ctx;
}

void MedalController::Bind(engine::Binder& b) {
  b("picture", picture);
  b("level", level);
  b("icon", icon);
  b("count", count);
}

void MedalController::SetMedalProperties(const Models::MedalModel& medal, Node* container) {
  const auto [index, badge] = LevelAndBadge(medal, static_cast<int>(medals.size()));
  if (count != nullptr) {
    count->SetActive(badge > 0);
    Say(count, std::to_string(badge));
  }
  // A medal outside the mini-games shows only its own downloaded picture. The early return also
  // means it gets no gradient, icon or tooltip.
  if (medal.game == 0) {
    if (Node* first = node()->Child(0)) first->SetActive(false);
    if (level != nullptr) level->node()->SetActive(false);
    if (picture != nullptr) {
      picture->node()->SetActive(true);
      Platform::ShowPicture(Web::WebService::Images(), picture, medal.medalUrl, 0);
    }
    return;
  }
  if (picture != nullptr) picture->node()->SetActive(false);
  // The index is -1 when no level pictures are configured, and the check keeps it from being cast
  // to a huge size_t.
  if (level != nullptr && index >= 0) level->SetSprite(medals[static_cast<size_t>(index)]);
  const Models::MiniGameTypeModel* game = Helpers::Helper::FindMiniGameByID(medal.game);
  if (auto* img = node()->GetComponent<engine::Image>()) {
    engine::Color left = engine::Color::White(), right = engine::Color::White();
    // An unknown game id leaves both colours white, the icon as the prefab has it and the tooltip
    // title empty.
    if (game != nullptr) {
      left = Helpers::Helper::ConvertStringToColor(game->color1);
      right = Helpers::Helper::ConvertStringToColor(game->color2);
    }
    img->gradient = true;
    img->gradientKind = engine::GradientKind::FourCorner;
    img->gradientColors[0] = left;   // top left
    img->gradientColors[1] = right;  // top right
    img->gradientColors[2] = right;  // bottom right
    img->gradientColors[3] = left;   // bottom left
  }
  if (icon != nullptr && game != nullptr) icon->SetSprite("MiniGames/Icons/" + game->name);
  const std::string tip = TooltipText(game != nullptr ? game->persianTitle : std::string(), medal.total);
  // The tap may come long after this call, so the container is held as a NodeRef and resolved
  // then, and the tooltip text is copied into the listener.
  engine::NodeRef where(container);
  if (auto* b = node()->GetComponent<engine::Button>())
    b->SetListener([this, tip, where] {
      MessageController::ShowToolTip(this, tip, node(), where.Get(), true, nullptr, false, "", true);
    });
}

// ---- personal page

PersonalPageController::Badge PersonalPageController::RankBadge(int rank) const {
  // Rank 1000 still earns the wooden medal; 1001 is the first to get the plain rank box. The last
  // value asks for grey digits, used on the gold and silver medals.
  if (rank > 1000) return {false, "", false};
  if (rank == 1) return {true, goldMedal, true};
  if (rank == 2) return {true, silverMedal, true};
  if (rank == 3) return {true, bronzMedal, false};
  return {true, woodMedal, false};
}

void PersonalPageController::Bind(engine::Binder& b) {
  b("pieWins", Pies[0]);
  b("pieDraws", Pies[1]);
  b("pieLosses", Pies[2]);
  b("AllGamesText", AllGamesText);
  b("WinsText", WinsText);
  b("LosesText", LosesText);
  b("equalsText", equalsText);
  b("Medal", Medal);
  b("MedalRankText", MedalRankText);
  b("RankBox", RankBox);
  b("RankText", RankText);
  b("medalsContainer", medalsContainer);
  b("editProfile", editProfile);
  b("avatarFigure", avatar);
  b("username", username);
  b("score", score);
  b("levelText", levelText);
  // These two parts are optional in the prefab, so they are bound only when present and tested for
  // null wherever they are used.
  if (Ui::HasPart(node(), "objLoading")) b("objLoading", objLoading);
  if (Ui::HasPart(node(), "container")) b("container", container);
}

void PersonalPageController::Awake() {
  // The page starts hidden; taps on players anywhere reach it through this hook.
  engine::NodeRef self(node());
  // The hook captures a node reference, not this, and looks the component up at each tap, so it
  // does nothing once the node is gone.
  HomeController::openProfileDialog = [self](int id, const std::string& from) {
    if (Node* n = self.Get())
      if (auto* p = n->GetComponent<PersonalPageController>()) p->OpenProfileDialog(id, from);
  };
}

void PersonalPageController::Start() {
  if (auto* b = Ui::HasPart(node(), "btnCloseProfile") ? node()->FindDescendant("btnCloseProfile") : nullptr)
    if (auto* btn = b->GetComponent<engine::Button>()) btn->SetListener([this] { OnCloseDialog(); });
  if (editProfile != nullptr)
    if (auto* btn = editProfile->GetComponent<engine::Button>())
      btn->SetListener([this] { OpenEditProfile(); });
}

void PersonalPageController::OnDestroy() {
  // The hook is one static slot shared by the whole client; emptying it stops calls from reaching
  // a destroyed page.
  HomeController::openProfileDialog = nullptr;
}

// Id 0 stands for an opponent not yet known, and is answered with a toast before the page opens or
// a request is sent. Otherwise the page opens at once with its loading mark, and Render fills it
// when the reply arrives.
void PersonalPageController::OpenProfileDialog(int userId, const std::string& fromWhere) {
  if (userId == 0) {
    MessageController::ShowToast("حریفت هنوز مشخص نیست.", 3);
    return;
  }
  if (objLoading != nullptr) objLoading->SetActive(true);
  // With a FragmentController the page is opened through it; without one the node is simply
  // switched on. Close makes the same choice, so the two must stay paired.
  if (auto* f = node()->GetComponent<FragmentController>())
    f->Load();
  else
    node()->SetActive(true);
  WebServiceController<Models::PersonalModel> ws;
  ws.Request(
      node(), "/user_management/profile/?target_user_id=" + std::to_string(userId), "GET", true,
      [this, fromWhere](long long, Models::PersonalModel reply) {
        // The event is sent only after a successful reply, so failed openings are not counted.
        GameAnalytics::Design("GuiClick:UserAvatar:" + fromWhere);
        Render(reply);
      },
      [this](long long code, std::string error, std::optional<Models::IQModel>) {
        if (objLoading != nullptr) objLoading->SetActive(false);
        Close();
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
        if (code == 500) MessageController::ShowToast("  مشکلی به وجود آمده است.", 3);
        engine::LogWarning("Retrofit Error:" + error);
      });
}

void PersonalPageController::Render(const Models::PersonalModel& page) {
  if (objLoading != nullptr) objLoading->SetActive(false);
  // A reply without a profile or match record falls back to a default model, so the drawing below
  // needs no further checks for them.
  const Models::UserModel u = page.userProfile.value_or(Models::UserModel{});
  SetAvatar(avatar, u.AvatarItems);
  if (username != nullptr) username->SetText(u.username);
  if (score != nullptr) score->SetText(Decimal(u.score));
  if (levelText != nullptr) levelText->SetText(std::to_string(u.level));

  const Models::GameInfo info = page.gameinfo.value_or(Models::GameInfo{});
  const float total = info.winners + info.losers + info.equals;
  engine::TweenManager& tw = world()->tweens();
  struct Count {
    engine::Text* text;
    float value;
  };
  for (const Count& c : {Count{AllGamesText, total}, Count{WinsText, info.winners},
                         Count{LosesText, info.losers}, Count{equalsText, info.equals}}) {
    if (c.text == nullptr) continue;
    c.text->SetText(std::to_string(static_cast<long long>(std::lround(c.value))));
    engine::Text* t = c.text;
    // A count still running from an earlier player would keep writing into this text, so it is
    // stopped before the new one starts from 0.
    tw.Cancel(t->node());
    tw.Value(t->node(), 0, c.value, 1.5f, [t](float v) {
        t->SetText(std::to_string(static_cast<long long>(std::lround(v))));
      }).SetEase(engine::Ease::OutQuint);
  }
  // No finished match: three empty pies.
  GameInfos[0] = total > 0 ? info.winners / total : 0;
  GameInfos[1] = total > 0 ? info.equals / total : 0;
  GameInfos[2] = total > 0 ? info.losers / total : 0;
  // The first three entries are shares between 0 and 1; this one is the number of matches.
  GameInfos[3] = total;
  // The ends are running sums: 5 wins, 3 draws and 2 losses give 0.5, 0.8 and 1.0. Only the part
  // of a pie beyond the previous end stands for its own share, so the pies have to lie on top of
  // each other with the wins in front.
  const float ends[3] = {GameInfos[0], GameInfos[0] + GameInfos[1],
                         GameInfos[0] + GameInfos[1] + GameInfos[2]};
  for (int i = 0; i < 3; ++i) {
    if (Pies[i] == nullptr) continue;
    // The old tween must stop before the fill is reset, or it would overwrite the 0. The delays of
    // 0, 0.3 and 0.6 seconds make the pies start one after another.
    tw.Cancel(Pies[i]->node());
    Pies[i]->fillAmount = 0;
    tw.Fill(Pies[i]->node(), ends[i], 1.5f)
        .SetDelay(0.3f * static_cast<float>(i))
        .SetEase(engine::Ease::OutQuart);
  }

  const Badge badge = RankBadge(u.rank);
  // Medal and rank box exclude each other, and both are set on each render because the page is
  // reused for different players.
  if (Medal != nullptr) Medal->SetActive(badge.medal);
  if (RankBox != nullptr) RankBox->SetActive(!badge.medal);
  if (badge.medal) {
    if (auto* img = Medal != nullptr ? Medal->GetComponent<engine::Image>() : nullptr)
      img->SetSprite(badge.picture);
    if (MedalRankText != nullptr) {
      MedalRankText->SetText(std::to_string(u.rank));
      MedalRankText->SetColor(badge.greyNumber ? engine::Color{0.5f, 0.5f, 0.5f, 1} : engine::Color::White());
    }
  } else if (RankText != nullptr) {
    RankText->SetText(std::to_string(u.rank));
    RankText->SetColor(engine::Color::White());
  }
  Models::GameData* gd = DataManager::gameData ? &*DataManager::gameData : nullptr;
  // Editing is offered only on the player's own page, told by the user name in the store; with no
  // store loaded the button stays hidden.
  if (editProfile != nullptr) editProfile->SetActive(gd != nullptr && gd->user.IsSameUser(u.username));

  if (medalsContainer != nullptr) {
    // Child 0 is the placeholder and is kept; it shows only when there are no medals. Going from
    // the end keeps the remaining indices valid while children are destroyed.
    for (size_t i = medalsContainer->childCount(); i > 1; --i) medalsContainer->Child(i - 1)->Destroy();
    if (Node* placeholder = medalsContainer->Child(0)) placeholder->SetActive(page.medals.empty());
    for (const Models::MedalModel& m : page.medals) {
      Node* medal = world()->Instantiate(kMedalTemplate, medalsContainer);
      if (medal == nullptr) continue;
      // The page's own node is passed as the container in which the medal's tooltip appears.
      if (auto* mc = medal->GetComponent<MedalController>()) mc->SetMedalProperties(m, node());
    }
  }
  world()->ForceLayout();
}

void PersonalPageController::Close() {
  if (auto* f = node()->GetComponent<FragmentController>())
    f->UnLoad();
  else
    node()->SetActive(false);
}

// Stops the pies and puts neutral marks in the texts, so the next opening does not show the last
// player's name and rank while its reply is on the way.
void PersonalPageController::OnCloseDialog() {
  for (engine::Image* pie : Pies)
    if (pie != nullptr) world()->tweens().Cancel(pie->node());
  if (username != nullptr) username->SetText("_____");
  for (engine::Text* t : {levelText, score, RankText, MedalRankText})
    if (t != nullptr) t->SetText("-");
  Close();
}

void PersonalPageController::OpenEditProfile() {
  // The page closes first, so the editor does not open over it; nothing more happens when no
  // editor has been hooked up.
  OnCloseDialog();
  if (openAvatarEditor) openAvatarEditor();
}

// ---- search

void UsersSearchingController::Bind(engine::Binder& b) {
  b("inputSearch", inputSearch);
  b("textLoading", textLoading);
  b("resultList", resultList);
  b("resultContainer", resultContainer);
  b("btnClearSearch", btnClearSearch);
  if (Ui::HasPart(node(), "container")) b("container", container);
}

void UsersSearchingController::Start() {
  if (inputSearch != nullptr) inputSearch->onValueChanged.Add([this](const std::string&) { GetUsersList(); });
  if (btnClearSearch != nullptr) {
    btnClearSearch->SetListener([this] { ClearSearch(); });
    // The button stays hidden until GetUsersList finds text in the field.
    btnClearSearch->node()->SetActive(false);
  }
  if (resultList != nullptr) resultList->SetActive(false);
  if (Node* close = node()->FindDescendant("btnCloseSearch"))
    if (auto* b = close->GetComponent<engine::Button>())
      b->SetListener([this] {
        if (auto* f = node()->GetComponent<FragmentController>()) f->UnLoad();
      });
}

void UsersSearchingController::Awake() {
  // The ranking page's search button opens this page.
  engine::NodeRef self(node());
  if (Ui::HasPart(node(), "btn_search_users")) {
    engine::Binder finder(this, nullptr);
    Node* open = finder.Resolve("btn_search_users");
    if (auto* b = open != nullptr ? open->GetComponent<engine::Button>() : nullptr)
      b->SetListener([self] {
        if (Node* n = self.Get())
          if (auto* c = n->GetComponent<UsersSearchingController>()) c->Load();
      });
  }
}

// Opening searches at once, so text left from an earlier visit gets fresh results and an empty
// field shows the hint.
void UsersSearchingController::Load() {
  if (auto* f = node()->GetComponent<FragmentController>())
    f->Load();
  else
    node()->SetActive(true);
  GetUsersList();
}

// Runs on each change of the text and also from Load and ClearSearch. The status text is shown
// first, then ends as the too-short hint, the searching or nobody-found message, or hidden behind
// a filled list.
void UsersSearchingController::GetUsersList() {
  const std::string text = inputSearch != nullptr ? inputSearch->text() : std::string();
  if (btnClearSearch != nullptr) btnClearSearch->node()->SetActive(!text.empty());
  if (textLoading != nullptr) textLoading->node()->SetActive(true);
  // The limit is in characters, not bytes: two Persian letters are four bytes and would otherwise
  // pass.
  if (Utf8Length(text) < 3) {
    // A search still on its way is of no use any more.
    if (webService) webService->Abort();
    webService.reset();
    if (textLoading != nullptr) textLoading->SetText(kTooShort);
    if (resultList != nullptr) resultList->SetActive(false);
    return;
  }
  if (textLoading != nullptr) textLoading->SetText(kSearching);
  // The earlier request is aborted so that a slow reply for older text cannot replace the results
  // of the newer one.
  if (webService) webService->Abort();
  webService.emplace();
  // The text is escaped because it goes into the query string, where a space or "&" would break
  // the address.
  webService->Request(
      node(), "/user_management/search_in_users/?search=" + Platform::EscapeUrl(text), "GET", true,
      [this](long long, std::vector<Models::UserModel> users) {
        webService.reset();
        // Unlike the medal row, this container has no placeholder to keep, so the loop clears it
        // down to child 0. Old rows go even when the new result is empty.
        if (resultContainer != nullptr)
          for (size_t i = resultContainer->childCount(); i > 0; --i) resultContainer->Child(i - 1)->Destroy();
        if (users.empty()) {
          if (textLoading != nullptr) textLoading->SetText(kNobody);
          if (resultList != nullptr) resultList->SetActive(false);
          return;
        }
        for (const Models::UserModel& u : users) {
          Node* row = world()->Instantiate(kRowTemplate, resultContainer);
          if (row == nullptr) continue;
          SetAvatar(row->Child(0), u.AvatarItems);
          Say(row->FindDescendant("username"), u.username);
          Say(row->FindDescendant("txt_level"), std::to_string(u.level));
          // The id is copied because the listener outlives the reply's list, which u refers into.
          const int id = u.id;
          if (auto* b = row->GetComponent<engine::Button>())
            b->SetListener([this, id] { OnUserItemClick(id); });
        }
        world()->ForceLayout();
        if (resultList != nullptr) resultList->SetActive(true);
        if (textLoading != nullptr) textLoading->node()->SetActive(false);
      },
      [this](long long, std::string error, std::optional<Models::IQModel>) {
        webService.reset();
        // An abort comes from the page itself when the text changes, so it must not close the page
        // or report a connection problem as a real failure does.
        if (error == "Request aborted") return;
        if (auto* f = node()->GetComponent<FragmentController>())
          f->UnLoad();
        else
          node()->SetActive(false);
        MessageController::ShowCheckInternetConnection(container != nullptr ? container : node(), nullptr);
        if (textLoading != nullptr) textLoading->node()->SetActive(false);
      });
}

void UsersSearchingController::ClearSearch() {
  if (inputSearch != nullptr) inputSearch->SetText("");
  // Called directly so that the list and hint are reset whether or not SetText raises
  // onValueChanged.
  GetUsersList();
}

void UsersSearchingController::OnUserItemClick(int userId) {
  // Inside the page: it sits above the scene's dialog layer.
  MessageController::ShowQuestionDialog(
      node(), "بازی جدید", "میخوای بازی جدید شروع کنی؟", "ﻩﺭﺁ", "ﻪﻧ",
      [userId] {
        // The user id is captured by value, and the call is skipped while no screen has set the
        // hook.
        if (createNewGame) createNewGame(false, false, userId);
      },
      nullptr);
}

// The names must match those in the prefabs. The medals and the search page are registered here
// too, since they share this source.
void RegisterPersonalPageComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<PersonalPageController>("PersonalPageController");
  r.Register<MedalController>("MedalController");
  r.Register<UsersSearchingController>("UsersSearchingController");
}

}  // namespace Zekora::Controllers
