/*
 * Reads JSON records strictly, throwing Fault on a missing key, a wrong type or a number out of
 * range. A Fields object wraps one JSON object: its readers go through at(), which notes the key,
 * and its destructor rejects the keys that were not read. So the caller must read every expected
 * key before the Fields object goes out of scope.
 */
#include "client_records.h"

#include <limits>

namespace qtest {

namespace {

int as_int(const nlohmann::json& v, const std::string& where) {
  expect(v.is_number_integer(), where + ": not an integer");
  // Unsigned values are compared before any signed conversion: 18446744073709551615 read as int64
  // would become -1 and pass the range check below.
  if (v.is_number_unsigned()) {
    expect(v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()),
           where + ": above a 32-bit int");
    return static_cast<int>(v.get<std::uint64_t>());
  }
  const auto n = v.get<std::int64_t>();
  expect(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(),
         where + ": not a 32-bit int");
  return static_cast<int>(n);
}

const nlohmann::json& as_array(const nlohmann::json& v, const std::string& where) {
  expect(v.is_array(), where + ": not an array");
  return v;
}

}  // namespace

// Only a reference is kept, so the JSON object must outlive this one.
Fields::Fields(const nlohmann::json& object) : object_(object) {
  expect(object.is_object(), "record is not an object");
}

// Destructors are noexcept by default, and a Fault thrown from one would end the program. While
// another exception is unwinding the check is skipped, because a second throw would also terminate
// and the first fault is the one to report.
Fields::~Fields() noexcept(false) {
  if (std::uncaught_exceptions() > 0) return;
  for (const auto& [key, value] : object_.items()) expect(read_.count(key) != 0, "unexpected key " + key);
}

// The key counts as read even if the caller then rejects its type.
const nlohmann::json& Fields::at(const char* key) {
  expect(object_.contains(key), std::string("missing key ") + key);
  read_.insert(key);
  return object_.at(key);
}

int Fields::Int(const char* key) {
  return as_int(at(key), key);
}

// Narrows only after the check: 40000 passes Int but fails here instead of wrapping to a negative
// number.
std::int16_t Fields::Short(const char* key) {
  const int n = Int(key);
  expect(n >= std::numeric_limits<std::int16_t>::min() && n <= std::numeric_limits<std::int16_t>::max(),
         std::string(key) + ": not a 16-bit int");
  return static_cast<std::int16_t>(n);
}

// Integers are accepted too, so 2 is read as 2.0.
double Fields::Float(const char* key) {
  const auto& v = at(key);
  expect(v.is_number(), std::string(key) + ": not a number");
  return v.get<double>();
}

bool Fields::Bool(const char* key) {
  const auto& v = at(key);
  expect(v.is_boolean(), std::string(key) + ": not a boolean");
  return v.get<bool>();
}

std::string Fields::Text(const char* key) {
  const auto& v = at(key);
  expect(v.is_string(), std::string(key) + ": not a string");
  return v.get<std::string>();
}

// The size is in bytes, so an empty string fails, and so does a single non-ASCII character in
// UTF-8.
char Fields::Char(const char* key) {
  const std::string text = Text(key);
  expect(text.size() == 1, std::string(key) + ": not a one-character string");
  return text[0];
}

std::vector<int> Fields::Ints(const char* key) {
  std::vector<int> out;
  for (const auto& v : as_array(at(key), key)) out.push_back(as_int(v, key));
  return out;
}

std::vector<bool> Fields::Bools(const char* key) {
  std::vector<bool> out;
  for (const auto& v : as_array(at(key), key)) {
    expect(v.is_boolean(), std::string(key) + ": element not a boolean");
    out.push_back(v.get<bool>());
  }
  return out;
}

std::vector<std::string> Fields::Texts(const char* key) {
  std::vector<std::string> out;
  for (const auto& v : as_array(at(key), key)) {
    expect(v.is_string(), std::string(key) + ": element not a string");
    out.push_back(v.get<std::string>());
  }
  return out;
}

// The row is added before its elements, so an empty inner list stays as an empty row. Rows may
// differ in length.
std::vector<std::vector<int>> Fields::IntLists(const char* key) {
  std::vector<std::vector<int>> out;
  for (const auto& list : as_array(at(key), key)) {
    out.emplace_back();
    for (const auto& v : as_array(list, key)) out.back().push_back(as_int(v, key));
  }
  return out;
}

std::vector<std::vector<bool>> Fields::BoolLists(const char* key) {
  std::vector<std::vector<bool>> out;
  for (const auto& list : as_array(at(key), key)) {
    out.emplace_back();
    for (const auto& v : as_array(list, key)) {
      expect(v.is_boolean(), std::string(key) + ": element not a boolean");
      out.back().push_back(v.get<bool>());
    }
  }
  return out;
}

std::vector<std::vector<std::string>> Fields::TextLists(const char* key) {
  std::vector<std::vector<std::string>> out;
  for (const auto& list : as_array(at(key), key)) {
    out.emplace_back();
    for (const auto& v : as_array(list, key)) {
      expect(v.is_string(), std::string(key) + ": element not a string");
      out.back().push_back(v.get<std::string>());
    }
  }
  return out;
}

QuestionModel decode_question_model(const nlohmann::json& object) {
  QuestionModel q;
  {
    // The inner block ends the life of f before data is parsed, so an unexpected key is reported
    // ahead of malformed data text.
    Fields f(object);
    q.id = f.Int("id");
    q.data = f.Text("data");
    q.isSpecial = f.Bool("is_special");
    q.moverItem = f.Bool("mover_item");
    q.meta = f.Int("meta");
  }
  try {
    q.record = nlohmann::json::parse(q.data);
  } catch (const nlohmann::json::parse_error& e) {
    throw Fault(std::string("data is not JSON text: ") + e.what());
  }
  return q;
}

}  // namespace qtest
