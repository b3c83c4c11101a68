/*
 * Static helpers for texts, colours, catalogue lookups and grid sizing. Most of the file-local
 * functions serve isPersianText, which decodes UTF-8 into code points and then tests the whole
 * sequence; HexDigit serves ConvertStringToColor. The two mini-game lookups read the shared
 * DataManager::gameData and return pointers into it. The other members work on their arguments and
 * constant tables, apart from one random generator kept between calls.
 */
#include "client/core/helpers/Helper.h"

#include "client/core/store/DataManager.h"

namespace Zekora::Helpers {
namespace {

using Project::Common::Controllers::DataManager;

// Decodes one UTF-8 code point at `i` (advancing it); invalid bytes come out as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The leading bits of the first byte give the number of continuation bytes: 0xD8 >> 5 is 6, so
  // one more byte follows. A stray continuation byte fits no case and gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // Also catches a sequence cut off by the end of the text, which keeps the reads below in bounds.
  // The added 1 lets a plain ASCII byte in the last position pass.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cc >> 6) != 2) {
      // Steps over the lead byte only, so the byte that broke the sequence is decoded afresh by
      // the next call.
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: 0xD8 0xA7 starts as 0x18, and (0x18 << 6) | 0x27 gives
    // U+0627.
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

bool IsArabicBlock(char32_t c) {
  return c >= 0x0600 && c <= 0x06FF;
}

// Unicode white space as regular expressions see it.
bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Word characters (letters, combining marks, decimal digits, connectors) for the scripts the
// game's texts use; other scripts count their letters by broad block.
bool IsWordChar(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c < 0xC0) return false;
  if (c <= 0x24F) return c != 0xD7 && c != 0xF7;  // Latin letters
  if (c >= 0x0300 && c <= 0x036F) return true;    // combining marks
  if (c >= 0x0370 && c <= 0x058F) return c != 0x037E && c != 0x0387 && c != 0x055A && c != 0x0589;
  if (c >= 0x0600 && c <= 0x06FF) {
    if (c >= 0x0610 && c <= 0x061A) return true;  // marks
    if (c >= 0x0620 && c <= 0x065F) return true;  // letters and marks
    if (c >= 0x0660 && c <= 0x0669) return true;  // Arabic-Indic digits
    if (c >= 0x066E && c <= 0x06D3) return true;  // letters (Persian ones too)
    if (c == 0x06D5) return true;
    if (c >= 0x06D6 && c <= 0x06DC) return true;
    if (c >= 0x06DF && c <= 0x06E8) return true;
    if (c >= 0x06EA && c <= 0x06FC) return true;  // marks, letters, Persian digits
    if (c == 0x06FF) return true;
    return false;  // punctuation and signs
  }
  if (c == 0x200C || c == 0x200D) return false;
  // From the symbol and punctuation blocks only three connector marks count as word characters.
  if (c >= 0x2000 && c <= 0x2BFF) return c == 0x203F || c == 0x2040 || c == 0x2054;
  if (c >= 0xFB50 && c <= 0xFDFF) return !(c >= 0xFD3E && c <= 0xFD3F) && c != 0xFDFD;  // presentation forms
  if (c >= 0xFE70 && c <= 0xFEFC) return true;
  if (c >= 0xFE00 && c <= 0xFE0F) return true;
  if (c >= 0xFF10 && c <= 0xFF19) return true;
  if (c >= 0xFF21 && c <= 0xFF3A) return true;
  if (c >= 0xFF41 && c <= 0xFF5A) return true;
  if (c >= 0x3000 && c <= 0x303F) return false;
  if (c >= 0xFE30 && c <= 0xFE6F) return c == 0xFE33 || c == 0xFE34 || (c >= 0xFE4D && c <= 0xFE4F);
  // Fullwidth digits and Latin letters have already returned true above, so this line only has to
  // sort out the rest of the block.
  if (c >= 0xFF00 && c <= 0xFFEF) return c >= 0xFF66;
  // Whatever no range above has settled counts as a letter, except the mark NextCodePoint returns
  // for bad bytes.
  return c != 0xFFFD;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Works in passes over the decoded text: the first checks what stands before each blank and notes
// the first one, the later ones find the last blank and test the stretch between. A second blank
// in a row fails, because the character before it is a blank and not Arabic script.
bool MatchesPersianPattern(const std::vector<char32_t>& t) {
  if (t.empty() || !IsWordChar(t.front()) || !IsWordChar(t.back())) return false;
  bool anyArabic = false;
  std::size_t firstSpace = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsArabicBlock(t[i])) anyArabic = true;
    if (!IsSpace(t[i])) continue;
    // A blank may only follow an Arabic-script character directly, one at a time.
    if (i == 0 || !IsArabicBlock(t[i - 1])) return false;
    // t.size() stands for "no blank found"; with that value the two loops further down do not run
    // at all.
    if (firstSpace == t.size()) firstSpace = i;
  }
  if (!anyArabic) return false;
  // Between the first and the last blank every character belongs to the runs of Arabic script.
  std::size_t lastSpace = firstSpace;
  for (std::size_t i = firstSpace; i < t.size(); ++i)
    if (IsSpace(t[i])) lastSpace = i;
  for (std::size_t i = firstSpace; i < lastSpace && firstSpace != t.size(); ++i)
    if (!IsSpace(t[i]) && !IsArabicBlock(t[i])) return false;
  return true;
}

}  // namespace

const std::array<Helper::Color, 7> Helper::colors = {{
    {0.18f, 0.93f, 0.16f, 1.0f},
    {1.00f, 0.81f, 0.23f, 1.0f},
    {0.33f, 0.41f, 1.00f, 1.0f},
    {0.97f, 0.24f, 0.24f, 1.0f},
    {0.37f, 0.49f, 0.54f, 1.0f},
    {1.00f, 0.59f, 0.00f, 1.0f},
    {0.61f, 0.15f, 0.69f, 1.0f},
}};

const std::array<std::string_view, 10> Helper::nums = {"اول", "دوم",  "سوم",  "چهارم", "پنجم",
                                                       "ششم", "هفتم", "هشتم", "نهم",   "دهم"};

std::string Helper::SeparatNumber(std::int64_t number) {
  const bool negative = number < 0;
  // Works on the magnitude as unsigned so the smallest value has one too.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  std::string out;
  // Room for the digits, the commas and a sign: -1234567 needs 7 + 2 + 1 = 10 characters.
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come form whole groups of three: for 1234567
    // that is at i = 1 (six left) and i = 4 (three left). The i > 0 test prevents a leading comma
    // for 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Helper::GetPrizeText(const Models::RewardModel& reward) {
  std::string text;
  // Parts that are zero or empty are left out. No colour tag is closed; each later part opens its
  // own.
  if (reward.coin != 0) text += "<sprite=0><color=orange>" + std::to_string(reward.coin);
  if (reward.xp != 0) text += " <sprite=3><color=blue>" + std::to_string(reward.xp);
  if (!reward.sundry.empty()) text += " <sprite=2><color=black>" + reward.sundry;
  return text;
}

// The result points into the shared catalogue, so the caller must not delete it or keep it across
// a change to that list. It is null when no data is loaded or no entry fits.
Models::MiniGameTypeModel* Helper::FindMiniGameByID(int miniGameID) {
  if (!DataManager::gameData) return nullptr;
  for (auto& m : DataManager::gameData->miniGameTypes)
    if (m.id == miniGameID) return &m;
  return nullptr;
}

Models::MiniGameTypeModel* Helper::FindMiniGameByBrainAndMiniGameType(int brainType, int miniGameType) {
  if (!DataManager::gameData) return nullptr;
  for (auto& m : DataManager::gameData->miniGameTypes)
    if (m.brainType == brainType && m.miniGameType == miniGameType) return &m;
  return nullptr;
}

Helper::Color Helper::ConvertStringToColor(std::string_view text) {
  const std::size_t n = text.size();
  // The length test comes first because it also limits the writes to the eight slots of v.
  if (n != 3 && n != 4 && n != 6 && n != 8) return Color::White();
  int v[8];
  for (std::size_t i = 0; i < n; ++i)
    if ((v[i] = HexDigit(text[i])) < 0) return Color::White();
  if (n <= 4) {
    // Times 17 doubles a hex digit, as 10 * 17 = 170 = 0xAA; "F80" thus gives the bytes 255, 136,
    // 0 with alpha 255.
    const int a = n == 4 ? v[3] * 17 : 255;
    return Color::FromBytes(v[0] * 17, v[1] * 17, v[2] * 17, a);
  }
  const int a = n == 8 ? v[6] * 16 + v[7] : 255;
  return Color::FromBytes(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], a);
}

std::vector<Helper::Color> Helper::GetRandomColor(int howMany, std::mt19937& random) {
  std::vector<Color> pool(colors.begin(), colors.end());
  std::vector<Color> picked;
  // Testing for an empty pool keeps pool.size() - 1 from wrapping round, and ends the draw early
  // when more colours are asked for than exist. Zero or a negative count gives an empty list.
  for (int i = 0; i < howMany && !pool.empty(); ++i) {
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    const std::size_t k = pick(random);
    picked.push_back(pool[k]);
    // Removing the drawn entry is what keeps a colour from being picked twice.
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return picked;
}

std::vector<Helper::Color> Helper::GetRandomColor(int howMany) {
  // Seeded once, on the first call; later calls carry on the same sequence.
  static std::mt19937 random{std::random_device{}()};
  return GetRandomColor(howMany, random);
}

bool Helper::isPersianText(std::string_view text) {
  std::vector<char32_t> t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) t.push_back(NextCodePoint(text, i));
  if (MatchesPersianPattern(t)) return true;
  // The end anchor also matches just before a final line feed.
  if (!t.empty() && t.back() == U'\n') {
    t.pop_back();
    return MatchesPersianPattern(t);
  }
  return false;
}

std::string Helper::underscoreToCamelCase(std::string_view name) {
  // A name without an underscore is returned as it is, capitals included, so a name already in
  // camel case survives.
  if (name.empty() || name.find('_') == std::string_view::npos) return std::string(name);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string out;
  out.reserve(name.size());
  std::size_t start = 0;
  // The bound includes name.size() so that a trailing underscore yields one last empty part;
  // substr accepts that position. Empty parts add nothing: "_a__b" becomes "aB".
  while (start <= name.size()) {
    std::size_t end = name.find('_', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty()) {
      out += upper(part[0]);
      for (std::size_t i = 1; i < part.size(); ++i) out += lower(part[i]);
    }
    start = end + 1;
  }
  if (!out.empty()) out[0] = lower(out[0]);
  return out;
}

int Helper::FindBestColumnSize(int numOfCells) {
  std::vector<int> divisors;
  for (int d = 2; d < numOfCells; ++d)
    if (numOfCells % d == 0) divisors.push_back(d);
  if (divisors.empty()) return numOfCells;
  // The divisors are in rising order: 12 gives 2, 3, 4, 6 and index (4 - 1) / 2 = 1, so 3 columns;
  // 16 gives 2, 4, 8 and so 4.
  return divisors[(divisors.size() - 1) / 2];
}

}  // namespace Zekora::Helpers
