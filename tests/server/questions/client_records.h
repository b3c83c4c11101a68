#pragma once
// A strict stand-in for the client's decoding of question records: every key the client
// reads must be there with the type the client expects, and nothing else may be there.
// A fault is thrown as Fault with a message naming the key.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtest {

struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void expect(bool ok, const std::string& what) {
  if (!ok) throw Fault(what);
}

class Fields {
 public:
  explicit Fields(const nlohmann::json& object);
  ~Fields() noexcept(false);  // checks that no unread key is left

  int Int(const char* key);
  std::int16_t Short(const char* key);
  double Float(const char* key);
  bool Bool(const char* key);
  std::string Text(const char* key);
  char Char(const char* key);
  std::vector<int> Ints(const char* key);
  std::vector<bool> Bools(const char* key);
  std::vector<std::string> Texts(const char* key);
  std::vector<std::vector<int>> IntLists(const char* key);
  std::vector<std::vector<bool>> BoolLists(const char* key);
  std::vector<std::vector<std::string>> TextLists(const char* key);

 private:
  const nlohmann::json& at(const char* key);
  const nlohmann::json& object_;
  std::set<std::string> read_;
};

// QuestionModel as the client reads it; `data` decoded a second time into `record`.
struct QuestionModel {
  int id = 0;
  std::string data;
  bool isSpecial = false;
  bool moverItem = false;
  int meta = 0;
  nlohmann::json record;
};
QuestionModel decode_question_model(const nlohmann::json& object);

}  // namespace qtest
