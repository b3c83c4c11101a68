// The match, bot, calendar and time-token rules on plain values.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "server/game/bot_rules.hpp"
#include "server/game/calendar_rules.hpp"
#include "server/game/match_rules.hpp"
#include "server/game/match_settings.hpp"
#include "server/game/play_checks.hpp"
#include "server/game/time_token.hpp"

namespace g = norvane::server::game;
using g::Scoring;
using g::Side;

namespace {

// All four sets start unplayed and share one scoring; a test that needs a mixed match changes
// single sets afterwards.
std::array<g::SetState, 4> empty_sets(Scoring s = Scoring::Time) {
  std::array<g::SetState, 4> sets{};
  for (auto& x : sets) x.scoring = s;
  return sets;
}

// Sets are numbered from 1 here and stored from 0. The done flag is what marks a play, so a value
// of 0 still counts as played. Nothing checks whose turn it is; callers keep the order.
void play(std::array<g::SetState, 4>& sets, int set_number, Side side, double value) {
  auto& s = sets[static_cast<std::size_t>(set_number - 1)];
  if (side == Side::First) {
    s.first_done = true;
    s.first_value = value;
  } else {
    s.second_done = true;
    s.second_value = value;
  }
}

}  // namespace

TEST(MatchRules, TurnsFollowTheSetStartersThroughAWholeMatch) {
  // Each step: the player expected on turn plays; then the turn must be as listed.
  struct Step {
    int set;
    Side plays;
    int next_set;
    std::optional<Side> next_turn;
  };
  // The first player opens sets 1 and 3, the second sets 2 and 4. Whoever closes a set therefore
  // opens the next one and plays twice in a row. After the eighth play the current set is 5, one
  // past the last, and nobody is on turn.
  const std::vector<Step> steps = {
      {1, Side::First, 1, Side::Second}, {1, Side::Second, 2, Side::Second},
      {2, Side::Second, 2, Side::First}, {2, Side::First, 3, Side::First},
      {3, Side::First, 3, Side::Second}, {3, Side::Second, 4, Side::Second},
      {4, Side::Second, 4, Side::First}, {4, Side::First, 5, std::nullopt},
  };
  auto sets = empty_sets();
  auto t = g::turn_state(sets);
  EXPECT_EQ(t.current_set, 1);
  EXPECT_EQ(t.on_turn, Side::First);
  for (const auto& st : steps) {
    // The turn checked here is the one computed after the previous step, so the steps form a chain
    // and a wrong turn ends the test at once.
    ASSERT_EQ(t.on_turn, st.plays) << "set " << st.set;
    play(sets, st.set, st.plays, 10);
    t = g::turn_state(sets);
    EXPECT_EQ(t.current_set, st.next_set);
    EXPECT_EQ(t.on_turn, st.next_turn) << "after set " << st.set;
  }
}

TEST(MatchRules, SetResultBySmallerTimeOrLargerCount) {
  struct Case {
    Scoring scoring;
    bool first_done, second_done;
    double first, second;
    g::SetResult want;
  };
  // In the last two cases one side has not played and its value is only a placeholder. Compared as
  // a time, the 0 would beat the 3, so the done flags have to be looked at before the values.
  const Case cases[] = {
      {Scoring::Time, true, true, 10.5, 12.0, g::SetResult::FirstWins},
      {Scoring::Time, true, true, 12.0, 10.5, g::SetResult::SecondWins},
      {Scoring::QuestionCount, true, true, 7, 5, g::SetResult::FirstWins},
      {Scoring::QuestionCount, true, true, 5, 7, g::SetResult::SecondWins},
      {Scoring::Time, true, true, 9, 9, g::SetResult::Draw},
      {Scoring::QuestionCount, true, true, 0, 0, g::SetResult::Draw},
      {Scoring::Time, true, false, 3, 0, g::SetResult::Unknown},
      {Scoring::QuestionCount, false, true, 0, 4, g::SetResult::Unknown},
  };
  for (const auto& c : cases) {
    g::SetState s{c.first_done, c.second_done, c.first, c.second, c.scoring};
    EXPECT_EQ(g::set_result(s), c.want) << c.first << " vs " << c.second;
  }
}

TEST(MatchRules, PointsOutcomeAndPlayerResults) {
  auto sets = empty_sets();
  // First wins set 1, second wins set 2, set 3 drawn, set 4 (counts) won by first.
  play(sets, 1, Side::First, 10);
  play(sets, 1, Side::Second, 20);
  play(sets, 2, Side::Second, 5);
  play(sets, 2, Side::First, 8);
  play(sets, 3, Side::First, 7);
  play(sets, 3, Side::Second, 7);
  // This set is scored by count, so 6 beats 3; left on time scoring, the same values would give
  // the set to the second player.
  sets[3].scoring = Scoring::QuestionCount;
  play(sets, 4, Side::Second, 3);
  play(sets, 4, Side::First, 6);
  // A won set gives one point and a drawn set one point to each side. The first player gets 1 + 0
  // + 1 + 1 = 3, the second 0 + 1 + 1 + 0 = 2.
  const auto p = g::match_points(sets);
  EXPECT_EQ(p.first, 3);
  EXPECT_EQ(p.second, 2);
  EXPECT_EQ(g::match_outcome(p, std::nullopt), g::Outcome::FirstWins);
  EXPECT_EQ(g::match_outcome({2, 2}, std::nullopt), g::Outcome::Draw);
  // Running out of time loses whatever the points say.
  EXPECT_EQ(g::match_outcome(p, Side::First), g::Outcome::SecondWins);

  struct Case {
    g::Outcome outcome;
    Side side;
    std::optional<Side> timed_out;
    g::PlayerResult want;
  };
  // Only the side that ran out of time gets LoseByTime; the rival gets an ordinary Win. Without a
  // timeout the result follows from the outcome and the side alone.
  const Case cases[] = {
      {g::Outcome::FirstWins, Side::First, std::nullopt, g::PlayerResult::Win},
      {g::Outcome::FirstWins, Side::Second, std::nullopt, g::PlayerResult::Lose},
      {g::Outcome::Draw, Side::Second, std::nullopt, g::PlayerResult::Draw},
      {g::Outcome::SecondWins, Side::First, Side::First, g::PlayerResult::LoseByTime},
      {g::Outcome::SecondWins, Side::Second, Side::First, g::PlayerResult::Win},
  };
  for (const auto& c : cases) EXPECT_EQ(g::result_for(c.outcome, c.side, c.timed_out), c.want);
}

TEST(MatchRules, RewardsAndTheirText) {
  // The rows used below are win, draw and lose in that order, each holding coin, xp and score.
  const g::RewardTable table{{20, 30, 10}, {10, 15, 4}, {0, 10, 0}, {0, 0, 0}};
  // The accelerator multiplies the xp, 30 x 1.5 = 45, and leaves the coins at 20.
  auto r = g::reward_for(g::PlayerResult::Win, table, 1.5);
  EXPECT_EQ(r.coin, 20);
  EXPECT_EQ(r.xp, 45);
  r = g::reward_for(g::PlayerResult::Draw, table, 1.25);
  EXPECT_EQ(r.xp, 18);                                 // 18.75 cut to a whole number
  r = g::reward_for(g::PlayerResult::Lose, table, 0);  // no accelerator: xp unchanged
  EXPECT_EQ(r.xp, 10);
  // A whole score is written without decimals, any other with two, so 10 stays 10 and 2.5 becomes
  // 2.50.
  EXPECT_EQ(g::rewards_text({20, 45, 10}, true), "coin:20,xp:45,score:10,double_coin:true");
  EXPECT_EQ(g::rewards_text({0, 10, 2.5}, false), "coin:0,xp:10,score:2.50,double_coin:false");
}

TEST(MatchRules, RemindTimeText) {
  // A deadline already passed shows as zero instead of a negative time, and the hours run on past
  // 24 because the text has no field for days.
  const std::pair<std::int64_t, const char*> cases[] = {{0, "00:00:00"},
                                                        {-5, "00:00:00"},
                                                        {45 * 60, "00:45:00"},
                                                        {5 * 3600 + 10 * 60 + 7, "05:10:07"},
                                                        {30 * 3600, "30:00:00"}};
  for (const auto& [secs, want] : cases) EXPECT_EQ(g::format_remind_time(secs), want);
}

TEST(TimeToken, MatchesTheClientEncodingAndIsChecked) {
  const std::string token = g::encode_time_token("12.5", "7");
  // A token is the digest of the value text, the digest of the set id and then the value text
  // itself as hex digits. The two digests take 64 characters each, so the value starts at position
  // 128, where the cuts below are made.
  EXPECT_EQ(token, g::sha256_hex("12.5") + g::sha256_hex("7") + "31322e35");
  // A known SHA-256 result ties the hash to the standard; the line above would also hold for a
  // wrong hash used on both sides.
  EXPECT_EQ(g::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(g::verify_time_token(token, "7").has_value());
  EXPECT_DOUBLE_EQ(*g::verify_time_token(token, "7"), 12.5);

  std::string value_swapped = token.substr(0, 128) + "31332e35";  // "13.5" under the digest of "12.5"
  std::string bad_digest = token;
  // Picks a digit that differs from the one already there, so the token is certain to change.
  bad_digest[3] = bad_digest[3] == 'a' ? 'b' : 'a';
  // These two tokens carry correct digests, so only the check of the value itself can refuse them.
  // "1e" starts like a number but its exponent is missing, so reading just the leading digit is
  // not enough.
  const std::string negative = g::encode_time_token("-3", "7");
  const std::string not_a_number = g::encode_time_token("1e", "7");
  const std::pair<std::string, const char*> refused[] = {
      {token, "8"},  // made for another set
      {value_swapped, "7"},
      {bad_digest, "7"},
      {negative, "7"},
      {not_a_number, "7"},
      {token.substr(0, 129), "7"},  // odd tail
      {"", "7"},
      {token.substr(0, 128), "7"},  // no value at all
      {token.substr(0, 128) + "zz", "7"},
  };
  for (const auto& [t, id] : refused) EXPECT_FALSE(g::verify_time_token(t, id)) << t.substr(128);
}

TEST(TimeToken, GeneralNumberText) {
  // The text keeps seven significant digits and drops trailing zeros: 12.345678 is rounded to
  // 12.34568, and 100 has no decimal point.
  const std::pair<double, const char*> cases[] = {{12.5, "12.5"},          {3, "3"},     {0.25, "0.25"},
                                                  {12.345678, "12.34568"}, {100, "100"}, {0, "0"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(g::general_number_text(v), want) << v;
  // The text travels through a token and comes back as the same number.
  const auto back = g::verify_time_token(g::encode_time_token(g::general_number_text(41.75), "1"), "1");
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(*back, 41.75);
}

TEST(BotRules, BotsWinSomeAndLoseSomeAtEveryDifficulty) {
  for (Scoring scoring : {Scoring::Time, Scoring::QuestionCount}) {
    for (int d = 0; d < 3; ++d) {
      g::BotPlayInput in{10, 30, 1.0, d, scoring, std::nullopt};
      std::vector<double> values;
      // The seed is the only input that varies, so the 400 values show the spread of a single bot
      // setting and are the same in each run.
      for (std::uint64_t seed = 1; seed <= 400; ++seed) values.push_back(g::bot_value(in, seed));
      std::sort(values.begin(), values.end());
      const double median = values[values.size() / 2];
      // A player at the bot's own median beats it about half the time: between a
      // fifth and four fifths of plays, not always and not never.
      int bot_better = 0;
      // Better means a smaller time or a larger count. Values equal to the median count as not
      // better, which matters for whole-number counts, where many plays can tie. The bounds below
      // are 80 and 320 of 400 plays.
      for (double v : values) bot_better += scoring == Scoring::Time ? v < median : v > median;
      EXPECT_GT(bot_better, 80) << "difficulty " << d;
      EXPECT_LT(bot_better, 320) << "difficulty " << d;
      // The values are sorted, so the front is the smallest and this covers all of them: a bot
      // never records a zero, not even as a count.
      EXPECT_GT(values.front(), 0.0);
      if (scoring == Scoring::QuestionCount) {
        for (double v : values) EXPECT_EQ(v, static_cast<double>(static_cast<long>(v)));
      }
    }
  }
}

TEST(BotRules, HarderIsSlowerDeterministicAndFollowsHumans) {
  auto median = [](g::BotPlayInput in) {
    std::vector<double> v;
    for (std::uint64_t s = 1; s <= 301; ++s) v.push_back(g::bot_value(in, s));
    // With 301 values index 150 has 150 on either side. nth_element puts the right value there
    // without sorting the rest.
    std::nth_element(v.begin(), v.begin() + 150, v.end());
    return v[150];
  };
  // A higher difficulty makes the bot do worse, not better: its times get longer and its counts
  // smaller.
  const double easy = median({10, 30, 1, 0, Scoring::Time, std::nullopt});
  const double hard = median({10, 30, 1, 2, Scoring::Time, std::nullopt});
  EXPECT_LT(easy, hard);
  const double easy_count = median({10, 30, 1, 0, Scoring::QuestionCount, std::nullopt});
  const double hard_count = median({10, 30, 1, 2, Scoring::QuestionCount, std::nullopt});
  EXPECT_GT(easy_count, hard_count);
  // The last input is a human time. With it the median must lie within 54 to 66, although all
  // other inputs equal those of the easy case above.
  const double near_humans = median({10, 30, 1, 0, Scoring::Time, 60.0});
  EXPECT_NEAR(near_humans, 60.0, 6.0);
  g::BotPlayInput in{12, 30, 2, 1, Scoring::Time, std::nullopt};
  // The same input and seed must give the same value again, so a bot's play can be recomputed. The
  // next line makes sure that the seed really has an effect.
  EXPECT_EQ(g::bot_value(in, 99), g::bot_value(in, 99));
  EXPECT_NE(g::bot_value(in, 99), g::bot_value(in, 100));
  for (std::uint64_t s = 0; s < 50; ++s) {
    const int c = g::bot_choice(3, s);
    EXPECT_GE(c, 0);
    EXPECT_LT(c, 3);
  }
}

TEST(CalendarRules, LeagueWeekEndsAtSaturdayMidnightInTehran) {
  // 2026-12-18 is a Friday; Saturday 00:00 Tehran is Friday 20:30 UTC.
  const std::int64_t fri_2030_utc = 1797625800;
  // Proves that the constant is the intended moment before the week checks rely on it.
  ASSERT_EQ(g::utc_minutes_text(fri_2030_utc), "2026-12-18T20:30");
  // Weeks include their start and exclude their end: one second before midnight still belongs to
  // the old week, and midnight itself opens the new one.
  const auto before = g::week_of(fri_2030_utc - 1);
  const auto at = g::week_of(fri_2030_utc);
  EXPECT_EQ(before.end, fri_2030_utc);
  EXPECT_EQ(at.start, fri_2030_utc);
  EXPECT_EQ(at.end - at.start, 7 * 86400);
  EXPECT_EQ(g::week_of(fri_2030_utc + 3 * 86400).start, fri_2030_utc);
  // The prize day changes at the same Tehran midnight, 20:30 UTC, not at midnight UTC.
  EXPECT_EQ(g::prize_day(fri_2030_utc) - g::prize_day(fri_2030_utc - 1), 1);
  EXPECT_EQ(g::utc_seconds_z_text(fri_2030_utc), "2026-12-18T20:30:00Z");
}

TEST(CalendarRules, VideoIntervalChallengeFeeAndRanking) {
  // A last reward of 0 means none was taken yet. Counted as a real time, 1000 seconds would fall
  // far short of the four hours.
  EXPECT_TRUE(g::video_reward_due(0, 1000, 4));
  EXPECT_FALSE(g::video_reward_due(1000, 1000 + 4 * 3600 - 1, 4));
  // The interval is inclusive: four hours are 14400 seconds, so after a reward at 1000 the next is
  // due at 15400 and not at 15399.
  EXPECT_TRUE(g::video_reward_due(1000, 1000 + 4 * 3600, 4));

  // Each row is used, free, fee and expected charge. Nothing is charged while used is below free,
  // so with two free the third costs 50, and with none free the first one already costs the fee.
  const std::tuple<int, int, int, int> fees[] = {
      {0, 2, 50, 0}, {1, 2, 50, 0}, {2, 2, 50, 50}, {7, 2, 50, 50}, {0, 0, 30, 30}};
  for (const auto& [used, free, fee, want] : fees) EXPECT_EQ(g::challenge_fee(used, free, fee), want);

  // Entries are user id, score and the time it was reached. User 3 leads with 20 although it came
  // last. Among the tens, 2 and 4 got there at 100 and are ordered by id, and 5 follows with 300.
  std::vector<g::RankEntry> e = {{5, 10, 300}, {3, 20, 500}, {4, 10, 100}, {2, 10, 100}};
  g::rank_entries(e);
  std::vector<std::int64_t> order;
  for (const auto& x : e) order.push_back(x.user_id);
  EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 4, 5}));
  g::rank_entries(e, false);  // times: smaller first
  EXPECT_EQ(e.front().score, 10);
  EXPECT_EQ(e.back().user_id, 3);
}

TEST(MatchSettings, OverridesApplyAndWrongValuesAreRefused) {
  const auto s = g::match_settings_from(nlohmann::json::parse(R"({
    "bot_wait_seconds": 5, "difficulty_by_set": [2, 2, 1, 0],
    "rewards": {"win": {"coin": 7, "xp": 8, "score": 9}},
    "league_prizes": [{"coin": 1}]
  })"));
  EXPECT_EQ(s.bot_wait_seconds, 5);
  // Keys left out keep their defaults. Comparing with a default-constructed object instead of a
  // number keeps the test valid when a default changes.
  EXPECT_EQ(s.bot_delay_seconds, g::MatchSettings{}.bot_delay_seconds);
  EXPECT_EQ(s.difficulty_by_set[0], 2);
  EXPECT_EQ(s.difficulty_by_set[3], 0);
  EXPECT_EQ(s.rewards.win.coin, 7);
  EXPECT_EQ(s.rewards.win.score, 9);
  // Overriding the win reward leaves the rewards beside it alone, whereas a list such as
  // league_prizes replaces the default list as a whole.
  EXPECT_EQ(s.rewards.draw.coin, g::RewardTable{}.draw.coin);
  ASSERT_EQ(s.league_prizes.size(), 1u);
  EXPECT_EQ(s.league_prizes[0].coin, 1);

  // Each text is valid JSON, so the exception has to come from the settings check and not from the
  // parser. The cases cover wrong types, values out of range, a list of the wrong length and a top
  // level that is not an object.
  for (const char* bad :
       {R"({"bot_wait_seconds": "30"})", R"({"bot_wait_seconds": -1})", R"({"difficulty_by_set": [0, 1, 2]})",
        R"({"difficulty_by_set": [0, 1, 2, 3]})", R"({"auto_challenges": 1})", R"({"league_prizes": [3]})",
        R"({"offered_free": 0})", R"({"max_invitations_received": -1})",
        R"({"rewards": {"win": {"coin": "many"}}})", R"([1])"}) {
    EXPECT_THROW(g::match_settings_from(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
  }
}

// Spider: 6 questions at 0.4 s at least, 1.5 s per wrong answer, 12 s to answer.
TEST(PlayChecks, ImpossibleValuesAndTheirReasons) {
  using g::Implausible;
  struct Case {
    const char* what;
    Scoring scoring;
    double value;
    std::int64_t elapsed;
    std::optional<Implausible> expected;
  };
  // The quickest time is 6 x 0.4 = 2.4 s, and that value itself is still accepted. The longest is
  // 20 + 6 x 4 x 1.5 + 30 = 86 s, also inclusive. With a serving time in the future there is no
  // elapsed time to add, and 70 is above even the remaining 36 + 30 = 66. A count of 0 is a fair
  // result, while a time of 0 is refused.
  const Case cases[] = {
      {"an ordinary time", Scoring::Time, 12.5, 20, std::nullopt},
      {"zero", Scoring::Time, 0, 20, Implausible::zero_time},
      {"just at the quickest", Scoring::Time, 2.4, 20, std::nullopt},
      {"below the quickest", Scoring::Time, 2.3, 20, Implausible::too_fast},
      // 20 s since serving + 4 wrong answers per question (36 s) + 30 s slack
      {"penalties may pass the wall time", Scoring::Time, 86, 20, std::nullopt},
      {"longer than all that", Scoring::Time, 86.5, 20, Implausible::too_slow},
      {"served in the future", Scoring::Time, 70, -50, Implausible::too_slow},
      {"no right answer", Scoring::QuestionCount, 0, 15, std::nullopt},
      {"every question right", Scoring::QuestionCount, 6, 15, std::nullopt},
      {"more than served", Scoring::QuestionCount, 7, 15, Implausible::count_above_served},
      {"a fraction", Scoring::QuestionCount, 2.5, 15, Implausible::not_whole},
  };
  for (const auto& c : cases) {
    // The questions are served at 1000 and judged at 1000 + elapsed, so a negative elapsed puts
    // the serving after the judging.
    const g::PlayToJudge p{c.value, c.scoring, "Spider", 6, 1.5, 12, 1000, 1000 + c.elapsed};
    EXPECT_EQ(g::judge_play(p), c.expected) << c.what;
  }
  // A count play: each right answer takes the quickest answer time within the count-down.
  g::PlayToJudge quick{30, Scoring::QuestionCount, "Arrow", 100, 1, 4, 1000, 1010};
  EXPECT_EQ(g::judge_play(quick), Implausible::too_fast);  // 30 x 0.15 s > 4 s
  quick.value = 26;
  EXPECT_EQ(g::judge_play(quick), std::nullopt);
  // Every mini-game of the catalogue has its own minimum; an unknown one the smallest.
  EXPECT_DOUBLE_EQ(g::min_seconds_per_answer("Pairs"), 1.5);
  EXPECT_DOUBLE_EQ(g::min_seconds_per_answer("NoSuchGame"), 0.15);
}
