/*
 * Solves generated question records again, independently of the generator, and throws Fault when a
 * record contradicts itself or its stored answer. check_record picks the solver by game name from
 * kChecks; the solver reads typed values through Fields, checks shape and ranges before it indexes
 * anything, then works out the answer. What it returns is a short list of numbers describing the
 * size or difficulty of the question. Play carries state between calls: some solvers compare its
 * meta with the record, and choose_more stores the first grid shape in it. evaluate and spider_end
 * hold the arithmetic and the ladder walk, and can be called on their own.
 */
#include "checks.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "server/questions/content.h"

namespace qtest {

namespace {

namespace content = norvane::questions::content;

template <class T>
bool contains(const std::vector<T>& items, const T& value) {
  return std::find(items.begin(), items.end(), value) != items.end();
}

// Takes the list by value because it sorts it; callers go on using their own list in its original
// order. An empty list counts as distinct.
template <class T>
bool distinct(std::vector<T> items) {
  std::sort(items.begin(), items.end());
  return std::adjacent_find(items.begin(), items.end()) == items.end();
}

// Both ends are included, so index checks pass size - 1 as the upper bound.
bool in(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// Each space ends a token, so a double space leaves an empty one: "1  1" gives "1", "" and "1".
// Callers rely on this, since parse_whole refuses the empty token and so bad spacing is reported.
// Empty text gives one empty token, never an empty list.
std::vector<std::string> split_on_space(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == ' ')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// Accepts plain digits only, with no sign or blank. The limit of nine digits is tested before
// std::stol, so the largest value is 999999999, which fits a 32-bit long and cannot make std::stol
// throw. On failure out is left as it was.
bool parse_whole(const std::string& text, long& out) {
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  out = std::stol(text);
  return true;
}

// The list at index g holds the levels of the strands between thread g and thread g + 1, so there
// is one thread more than there are lists. Broken strands are checked for position but play no
// part in the walk.
std::vector<double> spider(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const int levels = f.Int("max_positions");
  const auto strands = f.IntLists("cobweb_position");
  const auto broken = f.IntLists("fake_cobweb_position");
  const int start = f.Int("spider_position");
  const int answer = f.Int("true_answer");
  const int threads = static_cast<int>(strands.size()) + 1;
  expect(threads >= 2 && levels >= 1, "too small a ladder");
  expect(broken.size() == strands.size(), "broken strands not one list per gap");
  expect(in(start, 0, threads - 1) && in(answer, 0, threads - 1), "thread index out of range");
  int intact_count = 0;
  for (std::size_t g = 0; g < strands.size(); ++g) {
    // Levels must be unique per list, or intact_count would count one strand twice.
    expect(distinct(strands[g]) && distinct(broken[g]), "a strand level listed twice");
    for (int k : strands[g]) {
      expect(in(k, 0, levels - 1), "strand level out of range");
      expect(!contains(broken[g], k), "intact and broken strand on one spot");
      // A thread with strands on both sides at one height leaves the way to a hidden rule.
      expect(g + 1 == strands.size() || !contains(strands[g + 1], k), "strands on both sides of a thread");
      ++intact_count;
    }
    for (int k : broken[g]) expect(in(k, 0, levels - 1), "broken strand level out of range");
  }
  // Only the intact strands are passed on, and the checks above guarantee that start is a real
  // thread, as spider_end needs.
  expect(spider_end(strands, start, levels) == answer, "true_answer is not where the spider ends");
  return {double(threads), double(levels), double(intact_count)};
}

// A picture number carries its category in the tens and its variant in the units: 32 is variant 2
// of category 3. The separate category list must agree with that. Bins that no piece needs are
// allowed.
std::vector<double> trash(const nlohmann::json& r, Play& play) {
  Fields f(r);
  const auto pieces = f.Ints("trashes");
  const auto category = f.Ints("trashes_category");
  const auto bins = f.Ints("categories");
  expect(pieces.size() == category.size(), "a category per piece");
  expect(static_cast<int>(pieces.size()) == play.meta, "pieces per question differ from meta");
  expect(!bins.empty() && distinct(bins), "bins must be distinct");
  for (int c : bins) expect(in(c, 0, content::kTrashCategoryCount - 1), "unknown bin category");
  expect(distinct(pieces), "one picture twice in a stack");
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    expect(in(pieces[i] % 10, 1, content::kTrashVariants), "unknown trash picture");
    expect(pieces[i] / 10 == category[i], "piece sorted into the wrong category");
    // This also limits the piece's category to the known range, because the bins were checked
    // against it above.
    expect(contains(bins, category[i]), "a piece whose bin is missing");
  }
  return {double(pieces.size()), double(bins.size())};
}

// Row k of the plates offers the choices for layer k. Only the bottom layer has to be a bread and
// the others fillings, but the wrong plates in a row may be of either kind.
std::vector<double> hamburger(const nlohmann::json& r, Play& play) {
  Fields f(r);
  const auto plates = f.TextLists("burger");
  const auto layers = f.Texts("true_answers");
  std::vector<std::string> breads(content::kBreads.begin(), content::kBreads.end());
  std::vector<std::string> fillings(content::kFillings.begin(), content::kFillings.end());
  expect(static_cast<int>(layers.size()) == play.meta, "layers differ from meta");
  expect(plates.size() == layers.size(), "a row of plates per layer");
  expect(contains(breads, layers[0]), "the bottom layer is not a bread");
  for (std::size_t k = 0; k < layers.size(); ++k) {
    if (k > 0) expect(contains(fillings, layers[k]), "a middle layer that is not a filling");
    expect(distinct(plates[k]), "the same plate twice in a row");
    // The row is already known to be distinct, so this fails only when the right plate is missing.
    expect(std::count(plates[k].begin(), plates[k].end(), layers[k]) == 1,
           "the right plate is not offered once");
    for (const auto& p : plates[k])
      expect(contains(breads, p) || contains(fillings, p), "unknown ingredient " + p);
  }
  return {double(layers.size()), double(plates[0].size())};
}

// Turns each kind of question into a score per player where the highest score wins, so a single
// comparison at the end serves all of them.
std::vector<double> find_winner(const nlohmann::json& r, Play&) {
  Fields f(r);
  const auto names = f.Texts("player_names");
  const auto rounds = f.IntLists("player_cards");
  const auto question = f.Text("question_text");
  const auto choices = f.Texts("choices");
  const int answer = f.Int("true_answer");
  // The order matters: rounds[0] may be read only after the list is known not to be empty.
  expect(!rounds.empty() && rounds[0].size() == names.size() && names.size() >= 2,
         "a card per player per round");
  for (const auto& round : rounds) {
    expect(round.size() == names.size(), "a round with a missing card");
    // The highest-card question relies on this minimum, because its scores start at 0 and any real
    // card must beat that.
    for (int c : round) expect(c >= 1, "card below 1");
  }
  expect(distinct(names), "two players with one name");
  expect(choices == names, "choices are not the players");
  const std::size_t players = names.size();
  std::vector<long> score(players, 0);
  if (question == content::kHighestSumQuestion || question == content::kLowestSumQuestion) {
    // For the lowest sum the cards are added as negatives, so sums of 7 and 4 become -7 and -4 and
    // the maximum, -4, picks the player with 4.
    const long sign = question == content::kHighestSumQuestion ? 1 : -1;
    for (const auto& round : rounds)
      for (std::size_t p = 0; p < players; ++p) score[p] += sign * round[p];
  } else if (question == content::kHighestCardQuestion) {
    for (const auto& round : rounds)
      for (std::size_t p = 0; p < players; ++p) score[p] = std::max<long>(score[p], round[p]);
  } else if (question == content::kMostRoundsQuestion) {
    for (const auto& round : rounds) {
      const int top = *std::max_element(round.begin(), round.end());
      // A tie for the top card must be refused before the point is given, because std::find would
      // simply credit the first of the tied players.
      expect(std::count(round.begin(), round.end(), top) == 1, "a drawn round");
      ++score[static_cast<std::size_t>(std::find(round.begin(), round.end(), top) - round.begin())];
    }
  } else {
    throw Fault("unknown question " + question);
  }
  const long best = *std::max_element(score.begin(), score.end());
  // Two players with the same best score would both be right answers, so the question must have a
  // single winner.
  expect(std::count(score.begin(), score.end(), best) == 1, "more than one player fits the question");
  expect(in(answer, 0, int(players) - 1) && score[std::size_t(answer)] == best,
         "true_answer is not the winner");
  return {double(players * rounds.size())};
}

// The cards arrive as one text of picture ids separated by single spaces. An id is counted by its
// text, and with each id present exactly twice, the number of different ids is the number of pairs
// that meta must match.
std::vector<double> pairs(const nlohmann::json& r, Play& play) {
  Fields f(r);
  f.Int("id");
  const auto cards = split_on_space(f.Text("matrix"));
  const auto swap = f.Ints("replace_cards");
  std::map<std::string, int> seen;
  for (const auto& c : cards) {
    long id = 0;
    expect(parse_whole(c, id) && in(int(id), 1, content::kPairsPictures), "bad picture id '" + c + "'");
    ++seen[c];
  }
  for (const auto& [id, n] : seen) expect(n == 2, "picture " + id + " not exactly twice");
  expect(static_cast<int>(seen.size()) == play.meta, "pairs differ from meta");
  expect(swap.size() == 2 && swap[0] != swap[1], "two different cards swap");
  for (int i : swap) expect(in(i, 0, int(cards.size()) - 1), "swapped card out of range");
  // Exchanging two equal pictures would leave the board unchanged. The positions are range-checked
  // just above, so the indexing here stays inside the list.
  expect(cards[std::size_t(swap[0])] != cards[std::size_t(swap[1])], "swapping two equal pictures");
  return {double(cards.size())};
}

// The numbers are listed in the order in which they must be tapped, and slots gives the place of
// the number at the same index.
std::vector<double> sort_numbers(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const auto numbers = f.Ints("random_cards");
  const auto slots = f.Ints("random_position");
  // The minimum of two also guarantees that numbers.back() in the result has an element to read.
  expect(numbers.size() == slots.size() && numbers.size() >= 2 && numbers.size() <= 16, "a slot per number");
  for (std::size_t i = 1; i < numbers.size(); ++i)
    expect(numbers[i - 1] < numbers[i], "numbers not in tapping order");
  expect(distinct(slots), "two numbers in one slot");
  for (int s : slots) expect(in(s, 1, 16), "slot out of 1..16");
  return {double(numbers.size()), double(numbers.back())};
}

// The buckets field holds positions in all_buckets, not the bucket numbers themselves. With
// all_buckets 5 and 8, the drop "3 + 5" is worth 8 and must carry target 1.
std::vector<double> drops_and_buckets(const nlohmann::json& r, Play& play) {
  Fields f(r);
  const auto drops = f.Texts("drops");
  const auto target = f.Ints("buckets");
  const auto numbers = f.Ints("all_buckets");
  const double gravity = f.Float("gravity");
  const double interval = f.Float("time");
  expect(static_cast<int>(drops.size()) == play.meta, "drops differ from meta");
  expect(target.size() == drops.size(), "a bucket per drop");
  // If two buckets had the same number, std::find would stop at the first and a drop sent to the
  // second would look wrong.
  expect(distinct(numbers), "two buckets with one number");
  expect(gravity > 0 && interval > 0, "drops must fall and come one after another");
  for (std::size_t i = 0; i < drops.size(); ++i) {
    const long value = evaluate(drops[i]);
    const auto found = std::find(numbers.begin(), numbers.end(), value);
    expect(found != numbers.end(), "no bucket for " + drops[i]);
    expect(found - numbers.begin() == target[i], "drop " + drops[i] + " sent to the wrong bucket");
  }
  // The interval is inverted so that drops in quicker succession give a larger number: 0.5 becomes
  // 2. It was checked above to be greater than zero.
  return {double(drops.size()), gravity, 1.0 / interval};
}

// The five obstacle lists run in parallel, one entry per obstacle, while the stars are separate
// rows that have to fall between the obstacles.
std::vector<double> switch_lanes(const nlohmann::json& r, Play& play) {
  Fields f(r);
  const auto sizes = f.Ints("line_size");
  const auto rows = f.Ints("line_pos");
  const auto stars = f.Ints("stars");
  const auto types = f.Texts("item_types");
  const auto right = f.Bools("line_is_right");
  const double speed = f.Float("speed");
  expect(!rows.empty() && sizes.size() == rows.size() && types.size() == rows.size() &&
             right.size() == rows.size(),
         "one entry per obstacle");
  expect(speed > 0, "the track must move");
  expect(static_cast<int>(stars.size()) == play.meta, "stars differ from meta");
  expect(contains(types, std::string("line")), "nothing to avoid");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    expect(types[i] == "line" || types[i] == "block", "unknown obstacle " + types[i]);
    expect(sizes[i] > 0 && sizes[i] <= content::kSwitchHalfWidth, "a line that closes both lanes");
    // Obstacles must be at least two rows apart, as in rows 3 and 5, which leaves row 4 free. This
    // also forces the rows to ascend, as the walk below requires.
    if (i > 0) expect(rows[i] >= rows[i - 1] + 2, "no row to switch lanes between obstacles");
  }
  // Lay out the track the way the client does and see which stars it draws.
  std::vector<int> drawn;
  // i and j point at the next obstacle and the next star, and they move on only when the walk
  // reaches that row. An obstacle takes precedence: with rows 2 and 5 and stars 2 and 4, row 2
  // goes to the obstacle, j stays on star 2, and star 4 is not drawn either. A star beyond the
  // last row is not reached.
  std::size_t i = 0, j = 0;
  for (int a = 0; a <= rows.back(); ++a) {
    if (i < rows.size() && a == rows[i]) {
      ++i;
    } else if (j < stars.size() && a == stars[j]) {
      drawn.push_back(a);
      ++j;
    }
  }
  // The spacing check has already forced ascending rows, so what is left to catch here is a
  // negative first row, which the walk from 0 would never meet.
  expect(i == rows.size(), "obstacle rows not ascending");
  expect(drawn == stars, "a star the track never draws");
  return {speed, double(rows.size())};
}

// The chain is worked out strictly from left to right, without precedence: "2", "+ 3", "× 4" gives
// 20, whereas evaluate would give 14 for the same phrase. The two must not be exchanged.
std::vector<double> sequential_calculations(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const auto operands = f.Texts("operands");
  const auto answers = f.Texts("answers");
  const int answer = f.Int("true_answer");
  expect(operands.size() >= 2, "a chain needs operations");
  long value = 0;
  expect(parse_whole(operands[0], value), "chain must start with a number: " + operands[0]);
  for (std::size_t i = 1; i < operands.size(); ++i) {
    const auto parts = split_on_space(operands[i]);
    long n = 0;
    expect(parts.size() == 2 && parse_whole(parts[1], n), "bad operation " + operands[i]);
    if (parts[0] == "+")
      value += n;
    else if (parts[0] == "-")
      value -= n;
    else if (parts[0] == "×")
      value *= n;
    else if (parts[0] == "÷") {
      // The zero test comes first because value % n would be undefined for n = 0.
      expect(n != 0 && value % n == 0, "inexact division " + operands[i]);
      value /= n;
    } else
      throw Fault("unknown operator " + parts[0]);
    // Checked after each step, not only at the end, so a chain that dips below zero and recovers
    // is refused as well.
    expect(value >= 0, "running result below zero");
  }
  std::vector<long> values;
  for (const auto& a : answers) {
    long v = 0;
    expect(parse_whole(a, v), "bad choice " + a);
    values.push_back(v);
  }
  // Choices are compared as numbers, so "7" and "07" count as equal even though the texts differ.
  expect(distinct(values), "two equal choices");
  expect(in(answer, 0, int(values.size()) - 1) && values[std::size_t(answer)] == value,
         "true_answer is not the result");
  return {double(operands.size())};
}

// Both sides go through evaluate, so × and ÷ bind tighter than + and -. The sign must be the only
// true one, and "=" is a valid answer.
std::vector<double> comparison(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const auto first = f.Text("first_phrase");
  const auto second = f.Text("second_phrase");
  const char sign = f.Char("sign");
  const long a = evaluate(first), b = evaluate(second);
  const char truth = a < b ? '<' : a > b ? '>' : '=';
  expect(sign == truth, first + " " + sign + " " + second + " is false");
  // Numbers and operators alternate, so the integer half of the token count is the number of
  // operators: "3 + 4" has three tokens and one operator.
  const auto operators = split_on_space(first).size() / 2 + split_on_space(second).size() / 2;
  // Unequal sides that are closer together are harder to tell apart.
  return {double(operators), a == b ? 0.0 : -double(std::labs(a - b))};
}

// The notes used must add up to cash exactly, with each note usable once. Requiring less than the
// total means that paying with everything is never the solution.
std::vector<double> change_money(const nlohmann::json& r, Play&) {
  Fields f(r);
  const auto units = f.Ints("coin_units");
  const auto coins = f.Ints("coins");
  const int cash = f.Int("cash");
  // The colours follow the position in coin_units, so it must stay one fixed order.
  expect(!units.empty() && units.size() <= content::kMoneyUnits.size() &&
             std::equal(units.begin(), units.end(), content::kMoneyUnits.begin()),
         "denominations out of their fixed order");
  for (int c : coins) expect(contains(units, c), "a note of no known denomination");
  const int total = std::accumulate(coins.begin(), coins.end(), 0);
  expect(cash > 0 && cash < total, "nothing to choose");
  // Collects the sums that some selection of the notes can reach. Notes 5 and 10 grow the set from
  // 0 to 0, 5 and then to 0, 5, 10, 15.
  std::set<int> reachable = {0};
  for (int c : coins) {
    // New sums go into a copy, so the loop does not read sums that already contain this note;
    // otherwise one note of 5 could also pay 10.
    std::set<int> next = reachable;
    for (int s : reachable) next.insert(s + c);
    reachable.swap(next);
  }
  expect(reachable.count(cash) == 1, "the amount cannot be paid exactly");
  return {double(coins.size()), double(units.size())};
}

// true_answer is the position of the odd button, and different_color is the label it shows in
// place of its own colour. The label may match another patch, but not the one it stands on.
std::vector<double> colors(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const auto names = f.Texts("colors");
  const int odd = f.Int("true_answer");
  const auto label = f.Text("different_color");
  std::vector<std::string> table(content::kColorNames.begin(), content::kColorNames.end());
  for (const auto& n : names) expect(contains(table, n), "unknown colour " + n);
  expect(names.size() >= 2 && distinct(names), "patches must differ");
  expect(contains(table, label), "unknown odd label " + label);
  // Has to come before the next check, which uses odd as an index.
  expect(in(odd, 0, int(names.size()) - 1), "odd button out of range");
  expect(label != names[std::size_t(odd)], "the odd label names its own colour");
  return {double(names.size())};
}

// Cells are colour numbers, and the answer is the number that occurs most often. The first record
// checked with a Play fixes the cell and colour counts that later ones must repeat.
std::vector<double> choose_more(const nlohmann::json& r, Play& play) {
  Fields f(r);
  f.Int("id");
  const auto cells = f.Ints("matrix");
  const int answer = f.Int("true_answer");
  std::map<int, int> count;
  for (int c : cells) ++count[c];
  const int colours = static_cast<int>(count.size());
  expect(colours >= 2 && colours <= content::kHelperColorCount, "colour count out of range");
  // The map is sorted by colour, so its first and last keys are the smallest and largest. With k
  // different whole numbers, a smallest of 0 and a largest of k - 1 leave no gap: colours 0 and 2
  // fail because 2 is not 1.
  expect(count.begin()->first == 0 && count.rbegin()->first == colours - 1, "colour values not 0..k-1");
  if (!play.grid) play.grid.emplace(cells.size(), colours);
  expect(*play.grid == std::pair(cells.size(), colours), "grid shape differs from the first question's");
  // Tracks the two highest counts in one pass. For counts 3, 5, 5 the second 5 does not replace
  // the best but raises second_n to 5, so the tie is refused below.
  int best = -1, best_n = 0, second_n = 0;
  for (const auto& [c, n] : count) {
    if (n > best_n) {
      second_n = best_n;
      best_n = n;
      best = c;
    } else {
      second_n = std::max(second_n, n);
    }
  }
  expect(best_n > second_n, "no single most frequent colour");
  expect(answer == best, "true_answer is not the most frequent colour");
  // The lead of the most frequent colour, as a share of the grid: a lead of two is
  // easy to see among nine cells and hard among twenty-five.
  return {double(cells.size()), double(colours), -double(best_n - second_n) / double(cells.size())};
}

// Two cards are twins when picture and colour agree. Rotation is left out of the comparison, so a
// turned copy is still a twin, and exactly one card may be without a twin.
std::vector<double> single_card(const nlohmann::json& r, Play&) {
  Fields f(r);
  f.Int("id");
  const auto pictures = f.Ints("matrix");
  const auto rotation = f.Ints("rotation");
  const auto colour = f.Ints("color");
  const int answer = f.Int("true_answer");
  expect(pictures.size() == rotation.size() && pictures.size() == colour.size(),
         "a rotation and colour per card");
  expect(pictures.size() >= 3 && pictures.size() <= 9, "3 to 9 cards");
  // The play's random colour may equal any table colour, so mixing the two could make twins.
  const bool random_colour = contains(colour, -1);
  std::map<std::pair<int, int>, std::vector<int>> groups;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    expect(in(pictures[i], 1, content::kSingleCardPictures), "unknown picture");
    expect(in(colour[i], -1, content::kHelperColorCount - 1), "unknown colour index");
    expect(!random_colour || colour[i] == -1, "random and fixed colours mixed");
    // Stores positions, not just a count, because the position of the lonely card is needed for
    // the answer.
    groups[{pictures[i], colour[i]}].push_back(int(i));
  }
  int alone = -1;
  for (const auto& [card, at] : groups) {
    if (at.size() != 1) continue;
    expect(alone < 0, "more than one card stands alone");
    alone = at[0];
  }
  expect(alone >= 0, "no card stands alone");
  // The answer counts cards from 1, unlike the zero-based answers of the other solvers: a lonely
  // card at index 4 needs true_answer 5.
  expect(answer == alone + 1, "true_answer is not the lonely card");
  long turned = 0;
  // Weighs how hard the turns make the comparison: an upright card adds 0, a quarter-turn step
  // such as 90 adds 1, and any other angle such as 45 adds 2.
  for (int deg : rotation) turned += deg % 90 != 0 ? 2 : deg != 0 ? 1 : 0;
  return {double(pictures.size()), double(turned)};
}

// The right choice is the cell-by-cell OR of the question grids, stored as flat lists of rows *
// cols cells.
std::vector<double> merge(const nlohmann::json& r, Play&) {
  Fields f(r);
  const auto grids = f.BoolLists("question_tables");
  const auto choices = f.BoolLists("choices");
  const int answer = f.Int("true_answer");
  const int rows = f.Int("row_number");
  const int cols = f.Int("col_number");
  expect(rows >= 1 && cols >= 1 && grids.size() >= 2 && choices.size() >= 2, "too small a merge");
  const auto cells = static_cast<std::size_t>(rows * cols);
  std::vector<bool> merged(cells, false);
  for (const auto& g : grids) {
    // The size must be checked before the inner loop, which reads every cell index up to the
    // expected size.
    expect(g.size() == cells, "grid of the wrong size");
    for (std::size_t c = 0; c < cells; ++c) merged[c] = merged[c] || g[c];
  }
  int found = -1;
  for (std::size_t k = 0; k < choices.size(); ++k) {
    expect(choices[k].size() == cells, "choice of the wrong size");
    if (choices[k] == merged) {
      // Only a second copy of the right grid is refused; wrong choices may repeat one another.
      expect(found < 0, "two choices show the merge");
      found = int(k);
    }
  }
  // The test for found >= 0 is needed because -1 stands for no match, and a record with
  // true_answer -1 would otherwise pass.
  expect(found >= 0 && found == answer, "true_answer is not the merge");
  return {double(grids.size() * cells), double(choices.size())};
}

// Blue asks for a swipe along the arrow and red for the opposite one. The modulus keeps the result
// below 360: a red arrow at 270 needs (270 + 180) % 360 = 90.
std::vector<double> arrow(const nlohmann::json& r, Play&) {
  Fields f(r);
  const int direction = f.Int("direction");
  const bool blue = f.Bool("color");
  const int answer = f.Int("true_answer");
  const int slide = f.Int("move_angel");
  expect(in(direction, 0, 359) && direction % 45 == 0, "arrow not on a 45-degree step");
  const int expected = blue ? direction : (direction + 180) % 360;
  expect(answer == expected, "true_answer is not the swipe the background asks for");
  // -1 is accepted beside the real positions and counts as no slide-in, giving 0 in the result.
  expect(slide == -1 || in(slide, 0, content::kArrowSlidePositions - 1), "unknown slide-in position");
  return {slide >= 0 ? 1.0 : 0.0, direction % 90 != 0 ? 1.0 : 0.0};
}

using Check = std::vector<double> (*)(const nlohmann::json&, Play&);
// Connects the game names to their solvers, so a new game needs an entry here or check_record
// refuses it. std::less<> lets find take a string_view without building a std::string.
const std::map<std::string, Check, std::less<>> kChecks = {
    {"Spider", spider},
    {"Trash", trash},
    {"Hamburger", hamburger},
    {"FindWinner", find_winner},
    {"Pairs", pairs},
    {"SortNumbers", sort_numbers},
    {"DropsAndBuckets", drops_and_buckets},
    {"Switch", switch_lanes},
    {"SequentialCalculations", sequential_calculations},
    {"Comparison", comparison},
    {"ChangeMoney", change_money},
    {"Colors", colors},
    {"ChooseMore", choose_more},
    {"SingleCard", single_card},
    {"Merge", merge},
    {"Arrow", arrow},
};

}  // namespace

// Throws Fault on the first broken rule and returns the solver's measurements otherwise; their
// number and meaning differ from game to game. Callers set play.meta beforehand for the solvers
// that compare it, and pass the same Play for the questions of one play, so that the grid shape
// can be compared.
std::vector<double> check_record(std::string_view game, const nlohmann::json& record, Play& play) {
  const auto found = kChecks.find(game);
  if (found == kChecks.end()) throw Fault("no solver for " + std::string(game));
  return found->second(record, play);
}

// Evaluates with the usual precedence by holding back the current term until a + or - closes it.
// For "2 + 3 × 4" the term 2 goes into total, 3 becomes the new term and grows to 12, and the
// result is 2 + 12 = 14. A valid phrase has an odd number of tokens, so an operator at the end is
// refused.
long evaluate(const std::string& phrase) {
  const auto tokens = split_on_space(phrase);
  expect(tokens.size() % 2 == 1, "bad phrase '" + phrase + "'");
  // Sum of terms; each term a product/quotient of numbers.
  long total = 0, term = 0, sign = 1;
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    long n = 0;
    expect(parse_whole(tokens[i], n), "bad number in '" + phrase + "'");
    // The first number gets an assumed "+", which adds the initial term of 0 and starts the first
    // real term. The other numbers find their operator one token earlier.
    const std::string op = i == 0 ? "+" : tokens[i - 1];
    if (op == "×") {
      term *= n;
    } else if (op == "÷") {
      // Tests the whole term so far, not just the previous number, so "4 × 3 ÷ 6" is exact because
      // 12 is divisible by 6.
      expect(n != 0 && term % n == 0, "inexact division in '" + phrase + "'");
      term /= n;
    } else if (op == "+" || op == "-") {
      // sign still belongs to the term being closed, so it must be used before it is replaced. In
      // "9 - 2 + 5" total goes 0, 9, 7, and the 5 is added at the end.
      total += sign * term;
      sign = op == "+" ? 1 : -1;
      term = n;
    } else {
      throw Fault("unknown operator '" + op + "' in '" + phrase + "'");
    }
  }
  // The last term has no operator after it to close it, so it is added here.
  return total + sign * term;
}

// Walks the levels from 0 upwards and crosses at most one strand per level, the right one first.
// start must lie between 0 and the number of gaps, and strands at or beyond levels are ignored.
int spider_end(const std::vector<std::vector<int>>& strands, int start, int levels) {
  const int last = static_cast<int>(strands.size());
  int p = start;
  for (int k = 0; k < levels; ++k) {
    if (p < last && contains(strands[std::size_t(p)], k))
      ++p;
    else if (p > 0 && contains(strands[std::size_t(p - 1)], k))
      --p;
  }
  return p;
}

}  // namespace qtest
