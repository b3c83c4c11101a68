// The match side's endpoints: matches and sets, questions, rankings,
// challenges, the coin store, the daily prize, the video reward and the push poll.
#include "server/game/matches.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>

#include "server/api/domain_reply.hpp"
#include "server/api/match_views.hpp"
#include "server/game/extras.hpp"
#include "server/game/league.hpp"
#include "server/game/ranks.hpp"
#include "server/game/servings.hpp"
#include "server/game/timed_work.hpp"
#include "server/http/router.hpp"
#include "server/questions/questions.h"

namespace norvane::server {
namespace {

using game::Extras;
using game::League;
using game::Matches;
using game::MatchSettings;
using nlohmann::json;

constexpr const char* kUnknownAction = "درخواست نامعتبر است.";
constexpr const char* kVideoPaid = "سکه‌های جایزه ویدیو به حسابت اضافه شد.";
constexpr const char* kPrizeGiven = "جایزه روزانه ات رو بگیر!";
constexpr const char* kRetryOk = "می‌توانی این دست را دوباره بازی کنی.";
constexpr const char* kDoubled = "سکه‌های جایزه دو برابر شد.";
// A refused set value: the client takes a 409 as "recorded before" and goes
// back to the match, where the set is still to play.
constexpr const char* kRefusedPlay = "این نتیجه پذیرفته نشد. دست را دوباره بازی کن.";

// The match side's state; the router's handlers share it and it lives as long as they do.
struct Area {
  explicit Area(App& app)
      : settings(game::match_settings_from(app.opts.matches)),
        league(app, settings),
        matches(app, settings, league),
        extras(app, settings),
        app(app) {}

  MatchSettings settings;
  League league;
  Matches matches;
  Extras extras;
  App& app;
  std::atomic<std::int64_t> done_second{0};
  std::mutex background_mu;

  // Bots joining and playing, turn time-outs, the league's and the challenges'
  // ends: run once per clock second per server, by the server's own timer or by
  // the first request of that second, whichever comes first. A request that
  // arrives while the work runs waits for it, so it sees what came due.
  void tick() {
    const auto now = app.now();
    if (done_second.load() == now) return;
    std::lock_guard lock(background_mu);
    if (done_second.load() == now) return;
    struct Done {
      std::atomic<std::int64_t>& second;
      std::int64_t now;
      ~Done() { second.store(now); }  // a failed run is not retried within its second
    } done{done_second, now};
    // A failure of one piece is logged and never fails the request that
    // happened to run it; the next second tries again.
    auto guarded = [](const char* what, auto&& fn) { game::run_timed_work(what, fn); };
    guarded("matches", [&] { matches.background(); });
    guarded("league", [&] { league.rollover(); });
    guarded("challenges", [&] { extras.challenges_background(); });
    guarded("ranks", [&] { app.store.write([](Tx& tx) { game::fold_score_moves(tx); }); });
    if (now % 60 == 0)
      guarded("servings", [&] { app.store.write([&](Tx& tx) { game::trim_servings(tx, now); }); });
  }
};

bool flag(const Ctx& ctx, std::string_view name) {
  const auto v = ctx.field(name);
  return v && (*v == "ok" || *v == "True" || *v == "true" || *v == "1");
}

void setup(Router& r, App& app) {
  auto a = std::make_shared<Area>(app);
  a->matches.ensure_bots();

  // Every handler first lets the background work catch up.
  auto route = [&r, a](const char* method, const char* path, void (*fn)(Area&, Ctx&)) {
    r.add(method, path, Auth::Token, [a, fn](Ctx& ctx) {
      a->tick();
      api::run_rules([&] { fn(*a, ctx); });
    });
  };

  route("GET", "/competition/game-handler/", [](Area& a, Ctx& ctx) {
    const auto action = ctx.field("action").value_or("");
    if (action == "get_user_games") return ctx.json(api::lists_json(a.matches.user_games(ctx.user_id)));
    if (action == "get_game_details")
      return ctx.json(
          api::match_json(a.matches.game_details(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX))));
    if (action == "start_game")
      return ctx.json(api::match_json(a.matches.start_game(ctx.user_id, flag(ctx, "extra_game"),
                                                           flag(ctx, "extra_with_video"),
                                                           ctx.opt_int("rival_user_id", 1, INT64_MAX))));
    throw ApiError(400, kUnknownAction);
  });
  route("GET", "/competition/cancel_friendly_game/", [](Area& a, Ctx& ctx) {
    ctx.json(api::lists_json(a.matches.cancel_friendly(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX))));
  });
  route("GET", "/competition/choose/", [](Area& a, Ctx& ctx) {
    const auto game = ctx.need_int("game_id", 1, INT64_MAX);
    if (ctx.field("method").value_or("") == "random_multistage")
      return ctx.json(api::suggestions_json(a.matches.choose_multistage(ctx.user_id, game)));
    ctx.json(api::choice_json(a.matches.choose(ctx.user_id, game)));
  });
  route("PUT", "/competition/choose/", [](Area& a, Ctx& ctx) {
    ctx.json(api::suggestions_json(a.matches.change_suggestions(
        ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX), ctx.need("change_method"))));
  });
  route("PUT", "/competition/start/", [](Area& a, Ctx& ctx) {
    ctx.json(api::set_json(a.matches.start_set(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX),
                                               ctx.opt_int("mini_game_id", 1, INT64_MAX),
                                               ctx.field("method").value_or("") == "random_multistage")));
  });
  route("POST", "/competition/create_reaction/", [](Area& a, Ctx& ctx) {
    ctx.json(api::reactions_json(
        a.matches.reaction(ctx.user_id, ctx.need_int("set_id", 1, INT64_MAX), ctx.need("emoji_id"))));
  });
  route("PUT", "/competition/see_rival_time/", [](Area& a, Ctx& ctx) {
    ctx.json(api::match_json(a.matches.see_rival_time(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX))));
  });
  route("PUT", "/competition/catch_double_coin/", [](Area& a, Ctx& ctx) {
    ctx.iq("ok", kDoubled, a.matches.double_coin(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX)));
  });
  route("GET", "/competition/set-handler/", [](Area& a, Ctx& ctx) {
    if (ctx.field("action").value_or("") != "set_time") throw ApiError(400, kUnknownAction);
    const auto r = a.matches.set_time(ctx.user_id, ctx.need_int("game_id", 1, INT64_MAX),
                                      ctx.need_int("set_id", 1, INT64_MAX), ctx.need("token"),
                                      flag(ctx, "help_freeze_time"), flag(ctx, "help_wrong_time"));
    if (r.refused) throw ApiError(409, kRefusedPlay);
    ctx.json(json{{"status", "ok"}, {"can_try_again", r.can_try_again}});
  });
  route("PUT", "/competition/try_again/", [](Area& a, Ctx& ctx) {
    ctx.iq("ok", kRetryOk, a.matches.try_again(ctx.user_id, ctx.need_int("set_id", 1, INT64_MAX)));
  });

  route("GET", "/minigame/get_question/", [](Area& a, Ctx& ctx) {
    const auto mode = ctx.field("question_mode").value_or("");
    const auto mini_game = ctx.field("mini_game").value_or("");
    if (auto set = ctx.opt_int("set_id", 1, INT64_MAX))
      return ctx.json(a.matches.set_questions(ctx.user_id, *set, mini_game));
    if (mini_game.empty()) throw missing_field("mini_game");
    const auto difficulty = questions::parse_difficulty(ctx.field("difficulty_level").value_or("Easy"));
    if (!difficulty) throw bad_field("difficulty_level");
    const int count =
        static_cast<int>(ctx.opt_int("count", 1, a.settings.max_practice_questions).value_or(10));
    if (mode == "Competition") {
      if (!flag(ctx, "try_again")) throw missing_field("set_id");
      return ctx.json(a.matches.retry_questions(ctx.user_id, mini_game));
    }
    if (mode == "Challenge") return ctx.json(a.extras.challenge_questions(ctx.user_id, mini_game));
    ctx.json(a.matches.practice_questions(ctx.user_id, mini_game, count, static_cast<int>(*difficulty)));
  });
  route("POST", "/minigame/add_exercise_record/", [](Area& a, Ctx& ctx) {
    ctx.json(api::records_json(
        a.extras.practice_record(ctx.user_id, ctx.need_int("mini_game", 1, INT64_MAX), ctx.need("token"))));
  });
  route("GET", "/api/mg/rps/", [](Area& a, Ctx& ctx) {
    // A limit beyond the most a play may ask for is cut down to it; a first
    // question id of 0 comes from plays with no set behind them.
    const int limit = static_cast<int>(std::clamp<std::int64_t>(
        ctx.opt_int("limit", INT64_MIN, INT64_MAX).value_or(10), 1, a.settings.max_practice_questions));
    const auto first =
        ctx.opt_int("first_question_id", 0, INT32_MAX - questions::kMaxQuestionCount).value_or(1);
    ctx.json(json(questions::generate_rps(game::fresh_seed(), limit, static_cast<int>(first))));
  });

  route("GET", "/user_management/ranking_list/",
        [](Area& a, Ctx& ctx) { ctx.json(a.league.ranking(ctx.user_id, ctx.req.query.has("weekly"))); });
  route("GET", "/event/ranking_history/", [](Area& a, Ctx& ctx) { ctx.json(a.league.history()); });
  route("GET", "/event/get_challenge_info/",
        [](Area& a, Ctx& ctx) { ctx.json(a.extras.challenge_info(ctx.user_id)); });
  route("POST", "/event/create_challenge_record/", [](Area& a, Ctx& ctx) {
    ctx.json(api::record_json(a.extras.challenge_record(
        ctx.user_id, ctx.need_int("challenge_id", 1, INT64_MAX), ctx.need("token"))));
  });

  route("GET", "/store/validate_purchase/", [](Area& a, Ctx& ctx) {
    ctx.json(a.extras.buy_product(ctx.user_id, ctx.need_int("produce_id", 1, INT64_MAX)));
  });
  route("PUT", "/store/earn_coin_with_video/",
        [](Area& a, Ctx& ctx) { ctx.json(api::prize_json(kVideoPaid, a.extras.video_reward(ctx.user_id))); });
  route("GET", "/store/check_daily_prize/",
        [](Area& a, Ctx& ctx) { ctx.json(api::prize_json(kPrizeGiven, a.extras.daily_prize(ctx.user_id))); });

  route("GET", "/api/push/poll/", [](Area& a, Ctx& ctx) {
    ctx.json(
        api::push_json(a.matches.push_poll(ctx.user_id, ctx.opt_int("since", 0, INT64_MAX).value_or(0))));
  });

  app.hooks.every_second = [a] { a->tick(); };

  // The initial data asks for the challenge before it hands out event rewards:
  // ended weeks and challenges are settled first, so their prizes go out at once.
  app.hooks.current_challenge = [a](Tx& tx, std::int64_t user) {
    a->league.rollover(tx);
    a->extras.challenges_background(tx);
    return a->extras.challenge_json(tx, user);
  };
}

[[maybe_unused]] const bool registered = register_area("matches", &setup);

}  // namespace
}  // namespace norvane::server
