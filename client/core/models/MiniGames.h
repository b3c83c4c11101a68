/*
 * Plain records with default values and no checks of their own, so code that uses them has to test
 * list sizes and ranges itself. A static Visit in each one pairs the members with their wire keys,
 * which lets a serializer treat them all alike. MiniGameTypeModel is declared directly in
 * Zekora::Models, while the question records live in ::Models. The using list at the end makes
 * those reachable under Zekora::Models too, and a new question record needs an entry there for the
 * same effect.
 */
#pragma once
// The mini-game catalogue, questions, and each mini-game's own question record (the JSON text
// held in QuestionModel::data, decoded a second time by that mini-game).
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/serial/Fields.h"

namespace Zekora::Models {

// One mini-game of the catalogue, with the player's data for it.
struct MiniGameTypeModel {
  static constexpr const char* kXmlName = "MiniGameTypeModel";
  // Compared by Helper::FindMiniGameByID, which returns the first entry that fits; a repeated id
  // would hide the later entry.
  int id = 0;
  std::string name;  // internal name, also the key of the played-mini-games list
  // With miniGameType the other way to find an entry: Helper::FindMiniGameByBrainAndMiniGameType
  // requires both numbers to match, so neither is enough alone.
  int brainType = 0;
  int miniGameType = 0;
  int questionNumber = 0;
  std::string persianName;
  std::string persianTitle;
  float wrongDelay = 0;  // seconds of penalty after a wrong answer
  std::string color1;
  std::string color2;
  int unlockLevel = 0;
  // Carried apart from unlockLevel; nothing in this record derives one from the other.
  bool isUnlocked = false;
  int tryingNumber = 0;
  std::string difficultyLevel;
  float average_time = 0;
  float answeringTime = 0;

  // S is deduced from the argument, so the same list can serve a const object being written and a
  // mutable one being read. A member left out here is not seen by the visitor.
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(name, "name");
    NV_FIELD(brainType, "brain_type");
    NV_FIELD(miniGameType, "mini_game_type");
    NV_FIELD(questionNumber, "question_number");
    NV_FIELD(persianName, "persian_name");
    NV_FIELD(persianTitle, "persian_title");
    NV_FIELD(wrongDelay, "wrong_delay");
    NV_FIELD(color1, "color1");
    NV_FIELD(color2, "color2");
    NV_FIELD(unlockLevel, "unlock_level");
    NV_FIELD(isUnlocked, "is_unlocked");
    NV_FIELD(tryingNumber, "trying_number");
    NV_FIELD(difficultyLevel, "difficulty_level");
    NV_FIELD(average_time, "average_time");
    NV_FIELD(answeringTime, "answering_time");
  }
};

}  // namespace Zekora::Models

namespace Models {

// One question of a play; `data` is JSON text of the mini-game's own record.
struct QuestionModel {
  static constexpr const char* kXmlName = "QuestionModel";
  int id = 0;
  // As it is text inside JSON, its quotes arrive escaped: "data": "{\"cash\":5}" first yields the
  // text {"cash":5}, which then fits ChangeMoneyModel and sets Cash to 5.
  std::string data;
  bool isSpecial = false;
  bool moverItem = false;
  int meta = 0;

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(data, "data");
    NV_FIELD(isSpecial, "is_special");
    NV_FIELD(moverItem, "mover_item");
    NV_FIELD(meta, "meta");
  }
};

struct ChangeMoneyModel {
  static constexpr const char* kXmlName = "ChangeMoneyModel";
  std::vector<int> coinUnits;
  std::vector<int> Coins;
  int Cash = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(coinUnits, "coin_units");
    NV_FIELD(Coins, "coins");
    NV_FIELD(Cash, "cash");
  }
};

struct ComparisonModel {
  static constexpr const char* kXmlName = "ComparisonModel";
  int id = 0;
  std::string firstPhrase;
  std::string secondPhrase;
  // A single character and not a string, so the visitor must be able to handle char. The initial
  // '\0' equals none of the three signs, which keeps an unset record from matching an answer.
  char sign = '\0';  // '>', '=' or '<'
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(firstPhrase, "first_phrase");
    NV_FIELD(secondPhrase, "second_phrase");
    NV_FIELD(sign, "sign");
  }
};

struct DropsAndBucketsModel {
  static constexpr const char* kXmlName = "DropsAndBucketsModel";
  // The drops are texts while both bucket lists hold integers, so a drop needs converting before
  // it can be compared with a bucket.
  std::vector<std::string> drops;
  std::vector<int> buckets;
  std::vector<int> allBuckets;
  float gravity = 0;
  float time = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(drops, "drops");
    NV_FIELD(buckets, "buckets");
    NV_FIELD(allBuckets, "all_buckets");
    NV_FIELD(gravity, "gravity");
    NV_FIELD(time, "time");
  }
};

struct ArrowModel {
  static constexpr const char* kXmlName = "ArrowModel";
  int direction = 0;
  // A two-way flag here, unlike the colour texts of ColorsModel or the integer list of
  // SingleCardDetails.
  bool color = false;
  int trueAnswer = 0;
  int moveAngel = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(direction, "direction");
    NV_FIELD(color, "color");
    NV_FIELD(trueAnswer, "true_answer");
    NV_FIELD(moveAngel, "move_angel");
  }
};

struct ColorsModel {
  static constexpr const char* kXmlName = "ColorsModel";
  int id = 0;
  std::vector<std::string> colors;
  int trueAnswer = 0;
  // A text like the entries of colors, whereas trueAnswer is a number.
  std::string differentColor;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(colors, "colors");
    NV_FIELD(trueAnswer, "true_answer");
    NV_FIELD(differentColor, "different_color");
  }
};

struct RPSDetails {
  static constexpr const char* kXmlName = "RPSDetails";
  int id = 0;
  std::int16_t handType = 0;
  bool color = false;

  // Has to be spelled out, since the constructor below would otherwise remove it and an empty
  // record could not be created for decoding.
  RPSDetails() = default;
  // Leaves id at its initial 0, so records built this way share that id until it is assigned.
  RPSDetails(std::int16_t handType_, bool color_) : handType(handType_), color(color_) {}
  std::int16_t getHandType() const { return handType; }
  bool getColor() const { return color; }

  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(handType, "hand_type");
    NV_FIELD(color, "color");
  }
};

struct SequentialCalculationsDetails {
  static constexpr const char* kXmlName = "SequentialCalculationsDetails";
  int id = 0;
  std::vector<std::string> operands;
  // Its length is independent of operands; check trueAnswer against this list before using it as
  // an index.
  std::vector<std::string> answers;
  int trueAnswer = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(operands, "operands");
    NV_FIELD(answers, "answers");
    NV_FIELD(trueAnswer, "true_answer");
  }
};

struct SwitchModel {
  static constexpr const char* kXmlName = "SwitchModel";
  // The lists of this record are separate vectors and may differ in length, so a loop that uses
  // one index for several of them must check each size.
  std::vector<int> LineSize;
  std::vector<int> LinePos;
  std::vector<int> Stars;
  std::vector<std::string> itemTypes;
  // std::vector<bool> packs its elements and hands out proxy objects, so a bool& cannot bind to an
  // entry; a decoder has to read into a local bool and then store it.
  std::vector<bool> LineIsRight;
  float speed = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(LineSize, "line_size");
    NV_FIELD(LinePos, "line_pos");
    NV_FIELD(Stars, "stars");
    NV_FIELD(itemTypes, "item_types");
    NV_FIELD(LineIsRight, "line_is_right");
    NV_FIELD(speed, "speed");
  }
};

struct TrashModel {
  static constexpr const char* kXmlName = "TrashModel";
  std::vector<int> Trashes;
  // Nothing here forces this list to be as long as Trashes.
  std::vector<int> TrashesCategory;
  std::vector<int> Categories;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(Trashes, "trashes");
    NV_FIELD(TrashesCategory, "trashes_category");
    NV_FIELD(Categories, "categories");
  }
};

struct FindWinnerModel {
  static constexpr const char* kXmlName = "FindWinnerModel";
  std::vector<std::string> playerNames;
  // The inner lists may differ in length: for {{3, 5}, {7}} playerCards[0] has two entries and
  // playerCards[1] has one.
  std::vector<std::vector<int>> playerCards;
  std::string questionText;
  std::vector<std::string> choices;
  int trueAnswer = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(playerNames, "player_names");
    NV_FIELD(playerCards, "player_cards");
    NV_FIELD(questionText, "question_text");
    NV_FIELD(choices, "choices");
    NV_FIELD(trueAnswer, "true_answer");
  }
};

struct HamburgerModel {
  static constexpr const char* kXmlName = "HamburgerModel";
  // Sent under the shorter key "burger".
  std::vector<std::vector<std::string>> Hamburger;
  // A list of texts under the plural key "true_answers", where many other question records hold
  // one integer under "true_answer".
  std::vector<std::string> TrueAns;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(Hamburger, "burger");
    NV_FIELD(TrueAns, "true_answers");
  }
};

struct PairsDetails {
  static constexpr const char* kXmlName = "PairsDetails";
  int id = 0;
  // One text here, although ChooseMoreModel and SingleCardDetails send a list of integers under
  // the same key "matrix".
  std::string matrix;
  std::vector<int> replaceCards;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(matrix, "matrix");
    NV_FIELD(replaceCards, "replace_cards");
  }
};

struct SortNumberModel {
  static constexpr const char* kXmlName = "SortNumberModel";
  int id = 0;
  std::vector<int> numbers;
  std::vector<int> positions;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    // Neither key follows its member's name: numbers comes from "random_cards" and positions from
    // "random_position".
    NV_FIELD(numbers, "random_cards");
    NV_FIELD(positions, "random_position");
  }
};

struct ChooseMoreModel {
  static constexpr const char* kXmlName = "ChooseMoreModel";
  int id = 0;
  std::vector<int> matrix;
  int trueAnswer = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(matrix, "matrix");
    NV_FIELD(trueAnswer, "true_answer");
  }
};

struct MergeModel {
  static constexpr const char* kXmlName = "MergeModel";
  std::vector<std::vector<bool>> questionTables;
  std::vector<std::vector<bool>> answerTables;
  int trueAnswer = 0;
  // The row and column counts travel beside the tables and are not checked here against the list
  // sizes.
  int rowNumber = 0;
  int colNumber = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(questionTables, "question_tables");
    // FindWinnerModel uses the same key "choices" for a list of texts, so a key alone does not
    // tell the type; the text must be decoded as the right record.
    NV_FIELD(answerTables, "choices");
    NV_FIELD(trueAnswer, "true_answer");
    NV_FIELD(rowNumber, "row_number");
    NV_FIELD(colNumber, "col_number");
  }
};

struct SingleCardDetails {
  static constexpr const char* kXmlName = "SingleCardDetails";
  int id = 0;
  std::vector<int> matrix;
  // Like matrix and color a list of its own; equal lengths are not enforced here.
  std::vector<int> rotation;
  std::vector<int> color;
  int trueAnswer = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(matrix, "matrix");
    NV_FIELD(rotation, "rotation");
    NV_FIELD(color, "color");
    NV_FIELD(trueAnswer, "true_answer");
  }
};

struct SpiderModel {
  static constexpr const char* kXmlName = "SpiderModel";
  int id = 0;
  int maxPositions = 0;
  std::vector<std::vector<int>> cobwebPositions;
  std::vector<std::vector<int>> fakeCobwebPositions;
  int spiderPosition = 0;
  int trueAnswer = 0;
  template <class S, class V>
  static void Visit(S& s, V& v) {
    NV_FIELD(id, "id");
    NV_FIELD(maxPositions, "max_positions");
    // The key is singular although it holds a list of lists, and the same goes for the fake ones
    // below.
    NV_FIELD(cobwebPositions, "cobweb_position");
    NV_FIELD(fakeCobwebPositions, "fake_cobweb_position");
    NV_FIELD(spiderPosition, "spider_position");
    NV_FIELD(trueAnswer, "true_answer");
  }
};

}  // namespace Models

namespace Zekora::Models {
using ::Models::ArrowModel;
using ::Models::ChangeMoneyModel;
using ::Models::ChooseMoreModel;
using ::Models::ColorsModel;
using ::Models::ComparisonModel;
using ::Models::DropsAndBucketsModel;
using ::Models::FindWinnerModel;
using ::Models::HamburgerModel;
using ::Models::MergeModel;
using ::Models::PairsDetails;
using ::Models::QuestionModel;
using ::Models::RPSDetails;
using ::Models::SequentialCalculationsDetails;
using ::Models::SingleCardDetails;
using ::Models::SortNumberModel;
using ::Models::SpiderModel;
using ::Models::SwitchModel;
using ::Models::TrashModel;
}  // namespace Zekora::Models
