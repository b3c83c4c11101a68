/*
 * Pins down how server replies in JSON become model records, and which replies have to be refused.
 * Bodies written as raw string literals go through Decode, which fills a record and returns true,
 * or returns false and leaves a reason in an error string. Tests of good input go through DecodeOk
 * and compare members. Tests of bad input call Decode directly so that they can inspect the
 * reason. The later tests hold the reader to the verdicts of nlohmann::json and set limits on
 * nesting depth. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "client/core/models/Models.h"
#include "client/core/serial/Json.h"

using namespace Zekora::Models;
using Zekora::Serial::Decode;

namespace {

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns T. After a failed decode the caller still gets the record, so its own
// checks run on whatever was filled in. T out{} starts from the member defaults, which is what
// makes missing keys testable.
template <class T>
T DecodeOk(std::string_view body) {
  T out{};
  std::string error;
  EXPECT_TRUE(Decode(body, out, error)) << error << "\n  in " << body;
  return out;
}

}  // namespace

// Several keys differ from their members, such as mobile to phone, auth_token to token and user to
// userId. The numbers are nearly all different, so two swapped keys show up as a wrong value: user
// is 99 and id is 100.
TEST(JsonModels, UserKeysMapToTheirMembers) {
  const UserModel u = DecodeOk<UserModel>(R"({
    "isguest": true, "username": "Sara", "password": "pw", "email": "s@x.ir", "mobile": "0912",
    "auth_token": "tok", "gender": 1, "education": 2, "province": 3, "age_range": 4, "color": "112233",
    "coin": 10, "xp": 20, "next_xp": 30, "level": 5, "rank": 6, "weekly_rank": 7, "score": 8.5,
    "invitation_code": "ABC", "inviter": "XYZ", "unlimited_time": "2024-01-01T10:00:00",
    "acc_expire_date": "2024-01-02T10:00:00", "acc_amount": "2", "user": 99, "id": 100,
    "avatar_items": {"brain": 1, "brain_link": "b.png", "brain_color": "FF0000", "eye": null, "mouth": 0,
                     "mouth_color": "00FF00"},
    "reward": {"coin": 5, "xp": 6, "score": 1.5, "sundry": "s", "unlocked_games": [3, 4],
               "medal": {"game": 2, "total": 9, "medal_url": "m.png", "extra_data": "e"}}})");
  EXPECT_TRUE(u.isguest);
  EXPECT_EQ(u.username, "Sara");
  EXPECT_EQ(u.password, "pw");
  EXPECT_EQ(u.phone, "0912");
  EXPECT_EQ(u.token, "tok");
  EXPECT_EQ(u.ageRange, 4);
  EXPECT_EQ(u.color, "112233");
  EXPECT_EQ(u.next_xp, 30);
  EXPECT_EQ(u.weeklyRank, 7);
  EXPECT_FLOAT_EQ(u.score, 8.5f);
  EXPECT_EQ(u.invitationCode, "ABC");
  EXPECT_EQ(u.unlimitedTime, "2024-01-01T10:00:00");
  EXPECT_EQ(u.accAmount, "2");
  EXPECT_EQ(u.userId, 99);
  EXPECT_EQ(u.id, 100);
  // Has to stop the test when the record is absent, since the lines below dereference the
  // optional.
  ASSERT_TRUE(u.AvatarItems.has_value());
  EXPECT_EQ(u.AvatarItems->Brain, 1);
  // Three inputs are told apart here: eye is null and gives no value, glass is missing and gives
  // no value, while mouth is 0 and gives a real zero.
  EXPECT_FALSE(u.AvatarItems->Eye.has_value());
  EXPECT_EQ(u.AvatarItems->Mouth, 0);
  EXPECT_FALSE(u.AvatarItems->Glass.has_value());
  EXPECT_EQ(u.AvatarItems->MmouthColor, "00FF00");
  // Both levels are optional, so reward is tested before medal is reached through it. The && stops
  // at the first empty one.
  ASSERT_TRUE(u.reward && u.reward->medal);
  EXPECT_EQ(u.reward->unLockedGames, (std::vector<int>{3, 4}));
  EXPECT_EQ(u.reward->medal->medalUrl, "m.png");
}

// Missing keys, nulls and unknown keys, one record type at a time.
TEST(JsonModels, MissingNullAndUnknownKeys) {
  // Each case carries its own checks in run, because the record type differs from case to case and
  // a plain table of expected values could not hold them.
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"missing color keeps EDC000",
       [] {
         // A key that is not in the body leaves its member as the constructor set it, so color
         // stays "EDC000" and coin stays 0.
         const auto u = DecodeOk<UserModel>(R"({"username":"a"})");
         EXPECT_EQ(u.color, "EDC000");
         EXPECT_EQ(u.coin, 0);
         EXPECT_FALSE(u.AvatarItems.has_value());
       }},
      {"null text keeps the default, null record and list give none",
       [] {
         const auto u =
             DecodeOk<UserModel>(R"({"color":null,"email":null,"avatar_items":null,"reward":null})");
         EXPECT_EQ(u.color, "EDC000");
         EXPECT_TRUE(u.email.empty());
         EXPECT_FALSE(u.AvatarItems.has_value());
         // Null is accepted for a list and for an optional record, and leaves both empty. A plain
         // number or bool is stricter: WrongShapesAreReportedFailures expects null to be refused
         // there.
         const auto g = DecodeOk<GameModel>(R"({"game_id":4,"sets":null,"first_player_avatar_items":null})");
         EXPECT_EQ(g.id, 4);
         EXPECT_TRUE(g.sets.empty());
         EXPECT_FALSE(g.firstPlayerAvatar.has_value());
       }},
      {"unknown keys are ignored at every depth",
       [] {
         // Unknown keys sit at three levels: new_flag in the match, future in the set and z in the
         // reaction. The unknown value may itself be nested, and the known keys after it must
         // still be read.
         const auto g = DecodeOk<GameModel>(
             R"({"game_id":1,"new_flag":{"x":[1,2]},"sets":[{"id":2,"future":true,"reaction":{"first_player":"a","z":0}}]})");
         ASSERT_EQ(g.sets.size(), 1u);
         EXPECT_EQ(g.sets[0].id, 2);
         EXPECT_EQ(g.sets[0].reaction->firstPlayer, "a");
       }},
      {"optional int: null, missing and zero are three different things",
       [] {
         EXPECT_FALSE(DecodeOk<ChallengeModel>(R"({"current_score":null})").currentScore.has_value());
         EXPECT_FALSE(DecodeOk<ChallengeModel>(R"({})").currentScore.has_value());
         // Comparing an optional with 0 is true just when it holds a value and that value is 0, so
         // this line also proves that zero did not turn into "no value".
         EXPECT_EQ(DecodeOk<ChallengeModel>(R"({"current_score":0})").currentScore, 0);
         EXPECT_EQ(DecodeOk<ChallengeModel>(R"({"current_score":17})").currentScore, 17);
       }},
      {"set keys",
       [] {
         const auto s =
             DecodeOk<SetModel>(R"({"id":1,"game_id":2,"first_player_time":1.25,"second_player_time":3,
             "brain_type":4,"mini_game_type":5,"first_question_id":6,"can_use_help_wrong_time":true,
             "can_use_help_freeze_time":true,"mini_games":[{"id":7,"persian_name":"بازی"}],"coin":8,
             "can_see_rival_time":true,"difficulty_level":"hard","scoring_type":1,"answering_time":2.5})");
         EXPECT_EQ(s.gameID, 2);
         EXPECT_FLOAT_EQ(s.firstPlayerTime, 1.25f);
         EXPECT_EQ(s.miniGameType, 5);
         EXPECT_EQ(s.firstQuestionID, 6);
         EXPECT_TRUE(s.CanUseHelpWrongTime && s.CanUseHelpFreezeTime && s.canSeeRivalTime);
         EXPECT_EQ(s.miniGamesTypes.at(0).persianName, "بازی");
         // Fed by the key scoring_type, not by a key that resembles the member name.
         EXPECT_EQ(s.scoringMethod, 1);
         EXPECT_FLOAT_EQ(s.answeringTime, 2.5f);
       }},
      {"match keys",
       [] {
         const auto g =
             DecodeOk<GameModel>(R"({"game_id":9,"turn":true,"is_finished":true,"finished_by_time":true,
             "remind_time":"01:02:03","first_player":"a","second_player":"b","first_player_score":2,
             "second_player_score":1,"first_player_id":3,"second_player_id":4,"first_player_color":"F",
             "second_player_color":"S","user_rewards":"coin:5","coin":70,"is_friendly":true,"current_set":3,
             "with_bot":true,"second_player_avatar_items":{"eye":2}})");
         // isBot is filled from with_bot. The other four flags have keys closer to their names,
         // and one false among the five fails the line.
         EXPECT_TRUE(g.turn && g.isFinished && g.finishedByTime && g.isFriendly && g.isBot);
         EXPECT_EQ(g.remindingTime, "01:02:03");
         EXPECT_EQ(g.secondPlayerId, 4);
         EXPECT_EQ(g.firstPlayerColor, "F");
         EXPECT_EQ(g.user_rewards, "coin:5");
         EXPECT_EQ(g.currentSet, 3);
         EXPECT_EQ(g.secondPlayerAvatar->Eye, 2);
       }},
      {"config keys differ from member names",
       [] {
         const auto c =
             DecodeOk<ConfigModel>(R"({"banner_img":"b.png","banner_link":"l","prize_of_inviter":[{"coin":3}],
             "prize_of_invited":{"xp":4},"cost_of_changing_mini_game_suggestion":[5,10],"help_freeze_time_second":2.5,
             "help_help_decrease_wrong_time_ratio":0.5,"max_active_games":6,"prize_daily":"1,2"})");
         EXPECT_EQ(c.bannerUrl, "b.png");
         // Two similar keys end in members whose names suggest otherwise: prize_of_inviter is a
         // list and lands in prizeOfInviteFirend, while prize_of_invited is a single record and
         // lands in prizeOfSetInviter. Check both when renaming either.
         EXPECT_EQ(c.prizeOfInviteFirend.at(0).coin, 3);
         EXPECT_EQ(c.prizeOfSetInviter->xp, 4);
         EXPECT_EQ(c.costOfChangingMiniGameSuggestion, (std::vector<int>{5, 10}));
         EXPECT_FLOAT_EQ(c.HelpHelpDecreaseWrongTimeRatio, 0.5f);
         EXPECT_EQ(c.maxActiveGames, 6);
       }},
      {"login and version replies",
       [] {
         EXPECT_EQ(DecodeOk<LoginModel>(R"({"auth_token":"T","status":"ok"})").token, "T");
         const auto v = DecodeOk<VersionModel>(R"({"version_number":"1.2","app_link":"L","mandatory":true})");
         EXPECT_EQ(v.versionNumber, "1.2");
         EXPECT_EQ(v.link, "L");
         EXPECT_TRUE(v.mandatory);
       }},
      {"a null record inside a list is dropped",
       [] { EXPECT_EQ(DecodeOk<RankingModel>(R"({"best":[null,{"username":"x"}]})").best.size(), 1u); }},
  };
  for (const Case& c : cases) {
    // Adds the case name to failure messages, because the checks inside the lambdas do not mention
    // which case they belong to.
    SCOPED_TRACE(c.name);
    c.run();
  }
}

// Some members carry a JSON document as an escaped string. The first decode removes the escapes
// and keeps the text, and a second decode with the matching record type reads it, so each layer
// can fail on its own.
TEST(JsonModels, TextMembersHoldJsonThatIsDecodedAgain) {
  const auto q = DecodeOk<QuestionModel>(
      R"({"id":3,"data":"{\"id\":1,\"max_positions\":5,\"cobweb_position\":[[1,2],[3]],\"spider_position\":2,\"true_answer\":4}","is_special":true,"meta":7})");
  EXPECT_EQ(q.data.front(), '{');  // still text after the first decoding
  const auto spider = DecodeOk<SpiderModel>(q.data);
  EXPECT_EQ(spider.maxPositions, 5);
  // Inner lists may differ in length: [[1,2],[3]] stays two rows of two and one, with no padding.
  EXPECT_EQ(spider.cobwebPositions, (std::vector<std::vector<int>>{{1, 2}, {3}}));
  EXPECT_EQ(spider.trueAnswer, 4);

  const auto ev = DecodeOk<eventRewardsModel>(
      R"({"score":2.5,"type":1,"rank":3,"extra_data":"{\"id\":8,\"name\":\"چالش\",\"current_score\":null}","reward":{"coin":9}})");
  // The inner text has current_score as null. That decodes because the member is an optional int;
  // a plain int would make this second step fail.
  const auto ch = DecodeOk<ChallengeModel>(ev.extraData);
  EXPECT_EQ(ch.id, 8);
  EXPECT_EQ(ch.name, "چالش");
  EXPECT_EQ(ev.reward->coin, 9);

  const auto p = DecodeOk<ProductModel>(
      R"({"id":1,"items":"{\"coin\":100,\"acc_amount\":1.5,\"acc_period\":3}","price_type":true})");
  const auto items = DecodeOk<ProductItemsModel>(p.strItems);
  EXPECT_EQ(items.coin, 100);
  EXPECT_FLOAT_EQ(items.accAmount, 1.5f);
  EXPECT_EQ(items.accPeriod, 3);
  EXPECT_TRUE(p.priceType);
}

TEST(JsonModels, CharIsAOneCharacterString) {
  EXPECT_EQ(DecodeOk<ComparisonModel>(R"({"sign":"<","first_phrase":"2+2","second_phrase":"5"})").sign, '<');
  // A char needs a string of exactly one character. "<=" has two and "" has none. The number 60 is
  // the ASCII code of '<', yet it is refused and not taken as a character code.
  for (const char* body : {R"({"sign":"<="})", R"({"sign":""})", R"({"sign":60})"}) {
    ComparisonModel m;
    std::string error;
    EXPECT_FALSE(Decode(body, m, error)) << body;
    // The reason has to name the key, so that a bad reply can be traced to its field.
    EXPECT_NE(error.find("sign"), std::string::npos) << error;
  }
}

TEST(JsonModels, MiniGameRecordsDecode) {
  // The key burger fills Hamburger and true_answers fills TrueAns. The rows differ in length here
  // too, and at() throws on a missing entry where [] would read out of bounds.
  const auto hamburger =
      DecodeOk<HamburgerModel>(R"({"burger":[["bun","meat"],["bun"]],"true_answers":["a","b"]})");
  EXPECT_EQ(hamburger.Hamburger.at(0).at(1), "meat");
  EXPECT_EQ(hamburger.TrueAns.size(), 2u);
  const auto merge = DecodeOk<MergeModel>(
      R"({"question_tables":[[true,false]],"choices":[[false]],"true_answer":1,"row_number":2,"col_number":3})");
  EXPECT_EQ(merge.questionTables, (std::vector<std::vector<bool>>{{true, false}}));
  EXPECT_EQ(merge.colNumber, 3);
  const auto rps = DecodeOk<RPSDetails>(R"({"id":1,"hand_type":2,"color":true})");
  // This record is read through getters, yet Decode still has to fill the values behind them.
  EXPECT_EQ(rps.getHandType(), 2);
  EXPECT_TRUE(rps.getColor());
  const auto sw = DecodeOk<SwitchModel>(
      R"({"line_size":[1],"line_is_right":[true,false],"item_types":["x"],"speed":1.5})");
  EXPECT_EQ(sw.LineIsRight, (std::vector<bool>{true, false}));
  const auto winner = DecodeOk<FindWinnerModel>(
      R"({"player_names":["a"],"player_cards":[[1,2]],"question_text":"q","choices":["c"],"true_answer":0})");
  EXPECT_EQ(winner.playerCards.at(0).at(1), 2);
}

TEST(JsonModels, ListsOfListsAndPlainText) {
  // The outermost target may be a list and not just a record. The empty second row is kept, so row
  // positions still match the reply.
  const auto avatars = DecodeOk<std::vector<std::vector<AvatarItemModel>>>(
      R"([[{"id":1,"price":5,"price_type":"coin","part":"brain","image_path":"a.png","color":"FFF"}],[]])");
  ASSERT_EQ(avatars.size(), 2u);
  EXPECT_EQ(avatars[0].at(0).URL, "a.png");
  EXPECT_EQ(avatars[0].at(0).PriceType, "coin");
  EXPECT_TRUE(avatars[1].empty());
  // With std::string as the target the body is handed over unchanged and never parsed as JSON, so
  // even an HTML page succeeds. The same kind of body fails for a record type.
  EXPECT_EQ(DecodeOk<std::string>("<html>not json</html>"), "<html>not json</html>");
}

TEST(JsonModels, InitialDataReply) {
  const auto init = DecodeOk<InitialModel>(R"({
    "mini_games":[{"id":1,"name":"spider","brain_type":2,"mini_game_type":3,"question_number":10,"wrong_delay":0.5,
                   "color1":"A","color2":"B","unlock_level":1,"is_unlocked":true,"trying_number":0,
                   "difficulty_level":"easy","average_time":2.5,"answering_time":3}],
    "config":{"cost_extra_game":50},
    "user_profile":{"username":"u","coin":9},
    "pay_daily_prize":true,
    "extra_data":{"welcome":true,"go_to_ranking":true,"must_change_password":true,"invite_count":3,"reaction":true},
    "event_rewards":[{"type":0,"rank":1}],
    "game_rules":["r1","r2"],
    "products":[{"name":"shelf","products":[{"id":5,"price":10}]}],
    "challenge":null})");
  // Stops the test on a wrong size, since the next lines index the list.
  ASSERT_EQ(init.miniGameTypes.size(), 1u);
  EXPECT_EQ(init.miniGameTypes[0].miniGameType, 3);
  EXPECT_TRUE(init.miniGameTypes[0].isUnlocked);
  EXPECT_EQ(init.config->costExtraGame, 50);
  EXPECT_EQ(init.userProfile->coin, 9);
  // The nested profile has no color key, so defaults apply to records inside other records as well
  // as to the outermost one.
  EXPECT_EQ(init.userProfile->color, "EDC000");
  EXPECT_TRUE(init.payDailyPrize);
  EXPECT_TRUE(init.extraData->welcomeTutorial);
  EXPECT_TRUE(init.extraData->goToRanking);
  EXPECT_TRUE(init.extraData->must_change_password);
  EXPECT_EQ(init.extraData->inviteCount, 3);
  EXPECT_EQ(init.gameRules, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(init.products.at(0).products.at(0).price, 10);
  EXPECT_FALSE(init.challenge.has_value());
}

// A reply of the wrong shape is a reported failure, never a crash or a half-filled success.
TEST(JsonModels, WrongShapesAreReportedFailures) {
  // decode hides the record type behind one signature, which lets a single table mix types.
  struct Case {
    const char* body;
    std::function<bool(std::string_view, std::string&)> decode;
  };
  // Turns a record type into a decode function. The argument serves just to name the type:
  // decltype picks it up, and the inner lambda captures nothing and builds a new T on every call,
  // so no case sees values left by another.
  auto as = [](auto tag) {
    using T = decltype(tag);
    return [](std::string_view body, std::string& error) {
      T out{};
      return Decode(body, out, error);
    };
  };
  // Covers broken text, a wrong outermost kind, wrong member kinds and values that do not fit. For
  // example, 3000000000 is above the int limit of 2147483647, and 1.5 has a fraction that an int
  // would lose. 40000 would fit an int but must be refused for hand_type.
  const std::vector<Case> cases = {
      {"", as(UserModel{})},
      {"<html><body>502 Bad Gateway</body></html>", as(IQModel{})},
      {R"({"username":"a")", as(UserModel{})},
      {R"([{"username":"a"}])", as(UserModel{})},
      {R"("just text")", as(IQModel{})},
      {R"({"coin":"many"})", as(IQModel{})},
      {R"({"coin":3000000000})", as(IQModel{})},
      {R"({"coin":1.5})", as(IQModel{})},
      {R"({"coin":null})", as(IQModel{})},
      {R"({"turn":null})", as(GameModel{})},
      {R"({"turn":"maybe"})", as(GameModel{})},
      {R"({"sets":{"id":1}})", as(GameModel{})},
      {R"({"sets":[{"reaction":"smile"}]})", as(GameModel{})},
      {R"({"avatar_items":[1,2]})", as(UserModel{})},
      {R"({"username":{"first":"a"}})", as(UserModel{})},
      {R"({"current_score":"x"})", as(ChallengeModel{})},
      {R"({"date":"not a date"})", as(EventHistoryModel{})},
      {R"({"hand_type":40000})", as(RPSDetails{})},
      {R"([[{"id":1}],{"id":2}])", as(std::vector<std::vector<AvatarItemModel>>{})},
      {R"({"id":1})", as(std::vector<MiniGameTypeModel>{})},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(c.decode(c.body, error)) << c.body;
    EXPECT_FALSE(error.empty()) << c.body;
  }
  // The words of the refusal.
  const std::vector<std::pair<const char*, const char*>> same = {
      {R"({"coin":"many"})", "coin: expected an integer, got a string"},
      {R"({"coin":3000000000})", "coin: expected an integer, got a number"},
      {R"({"coin":null})", "coin: expected an integer, got null"},
      {R"([1])", "expected an object for IQModel, got an array"},
  };
  // These compare the whole message, so rewording a refusal in the decoder breaks them. A number
  // that is too large is described by its kind, "got a number", and a wrong outermost kind names
  // the record type because there is no key to name.
  for (const auto& [body, words] : same) {
    IQModel m;
    std::string e;
    EXPECT_FALSE(Decode(body, m, e));
    EXPECT_EQ(e, words);
  }
  // The error names where the reply went wrong.
  GameModel g;
  std::string error;
  // Two empty sets come first and are valid, so the failure lies in the third one. Positions count
  // from zero, which makes the path sets[2].brain_type.
  EXPECT_FALSE(Decode(R"({"sets":[{},{},{"brain_type":"two"}]})", g, error));
  EXPECT_NE(error.find("sets[2].brain_type"), std::string::npos) << error;
}

TEST(JsonModels, LenientWhereTheServerIsLoose) {
  // Numbers written as texts and whole numbers written with a fraction part are read.
  const auto m = DecodeOk<IQModel>(R"({"coin":"42","status":7})");
  // Leniency runs both ways: the text "42" becomes the int 42, and the number 7 becomes the text
  // "7". A text that is no number, such as "many", is still refused.
  EXPECT_EQ(m.coin, 42);
  EXPECT_EQ(m.status, "7");
  // 5.0 is a whole number despite its fraction part and is read as 5, whereas 1.5 is refused
  // elsewhere in these tests.
  EXPECT_EQ(DecodeOk<IQModel>(R"({"coin":5.0})").coin, 5);
  EXPECT_FLOAT_EQ(DecodeOk<RecordModel>(R"({"time":"1.5","place":2})").time, 1.5f);
  EXPECT_TRUE(DecodeOk<SetTimeModel>(R"({"can_try_again":"true"})").canTryAgain);
}

TEST(JsonModels, FloatsBeyondTheirRangeBecomeInfinite) {
  // 1e300 is well-formed but far above the largest float, about 3.4e38. The decode succeeds with
  // infinity and keeps the sign, in contrast to integers, which are refused when out of range.
  EXPECT_EQ(DecodeOk<RecordModel>(R"({"time":1e300})").time, std::numeric_limits<float>::infinity());
  EXPECT_EQ(DecodeOk<RecordModel>(R"({"time":-1e300})").time, -std::numeric_limits<float>::infinity());
}

// The streaming reader accepts exactly the texts a full JSON parser accepts.
TEST(JsonModels, ReaderAgreesWithAFullJsonParser) {
  // Holds both valid and malformed values with no expected verdict beside them, because
  // nlohmann::json::accept supplies it below. New cases can be added without deciding the answer
  // by hand.
  const std::vector<std::string> values = {
      "1",
      "-0",
      "0.5",
      "1e5",
      "-1E-7",
      "1e400",
      "-1e400",
      "1e-400",
      "18446744073709551616",
      "-9223372036854775809",
      R"("a\"b\\c\/\b\f\n\r\t")",
      R"("\u00e9\ud83d\ude00")",
      "\"سلام\"",
      "[]",
      "{}",
      R"([1,[2,{"a":null}]])",
      "true",
      "false",
      "null",
      "  [ 1 , 2 ]  ",
      "01",
      "1.",
      ".5",
      "1e",
      "+1",
      "-",
      "--1",
      "\"abc",
      "\"a\x01b\"",
      R"("\x")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\u0041")",
      R"("\u12g4")",
      "[1,]",
      R"({"a":1,})",
      R"({"a" 1})",
      "{a:1}",
      "[1 2]",
      "tru",
      "nul",
      "[",
      "]",
      R"({"a":1}})",
      "\"\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xe0\x80\"",
      "NaN",
      "Infinity",
      "1 2",
      "",
  };
  for (const std::string& value : values) {
    // Puts the value under a key the record ignores, so skipped values have to be checked as
    // strictly as used ones. The wrapping also makes new faults: an empty value gives {"x":}, and
    // "]" gives {"x":]}.
    const std::string text = "{\"x\":" + value + "}";
    IQModel m;
    std::string error;
    const bool ours = Decode(text, m, error);
    EXPECT_EQ(ours, nlohmann::json::accept(text)) << value << " -> " << error;
    if (!ours) {
      // Malformed text gives this fixed reason without a path, unlike a well-formed reply of the
      // wrong shape.
      EXPECT_EQ(error, "not JSON") << value;
    }
  }
  // Texts come out as the parser reads them, escapes and all; numbers as they were written.
  struct TextCase {
    const char* body;
    // A std::string and not a char pointer, because one expected text contains a zero byte. The
    // length 3 given for "x\0y" keeps the byte and the y after it.
    std::string status;
  };
  const TextCase texts[] = {
      {R"({"status":"a\"b\\c\/\b\f\n\r\t"})", "a\"b\\c/\b\f\n\r\t"},
      {R"({"status":"\u00e9\ud83d\ude00!"})", "\u00e9\U0001F600!"},
      {R"({"status":"x\u0000y"})", std::string("x\0y", 3)},
      {R"({"status":"سلام \u0633"})", "سلام س"},
      {R"({"status":12.50})", "12.5"},
      {R"({"status":-7})", "-7"},
  };
  for (const auto& c : texts) EXPECT_EQ(DecodeOk<IQModel>(c.body).status, c.status) << c.body;
  // Nesting deeper than any reply is refused, not followed down.
  IQModel deep;
  std::string error;
  // 100000 open brackets are balanced, so depth is the sole reason for refusal. Following them by
  // recursion could exhaust the stack.
  EXPECT_FALSE(Decode("{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}", deep, error));
  EXPECT_EQ(error, "not JSON");
  // 500 levels must still pass, so the limit has to lie above that. The record and error text are
  // reused after a failed decode, which must not affect this one.
  EXPECT_TRUE(Decode("{\"x\":" + std::string(500, '[') + std::string(500, ']') + "}", deep, error)) << error;
  // A byte-order mark is not part of JSON text.
  EXPECT_FALSE(Decode("\xEF\xBB\xBF{\"status\":\"ok\"}", deep, error));
  // The mark gets the same refusal as any other malformed text, even though the object behind it
  // is valid.
  EXPECT_EQ(error, "not JSON");
}
