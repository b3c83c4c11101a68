#pragma once
// Scripted runs: a list of steps, one JSON object a line, played against a running world
// through the testing driver, for tests, screenshots and bug reports.
//
//   {"wait": 1.5}                          game seconds
//   {"wait_for": "Canvas/cnvLogin"}        until a node with that path or name is active
//   {"tap": "btnGuest"}                    once it can be tapped
//   {"type": ["inp_username", "ali"]}
//   {"back": true}
//   {"screenshot": "welcome.png"}
//   {"expect_text": ["txt_error", "..."]}  until the node shows exactly that text
//
// A step that waits gives up after `timeout` seconds (the step's own "timeout" key, else the
// script's). Blank lines and lines starting with "#" are skipped.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;
class TestDriver;
class World;

struct ScriptStep {
  int line = 0;         // 1-based line in the file
  std::string source;   // the line as written
  std::string kind;     // "wait", "wait_for", "tap", "type", "back", "screenshot", "expect_text"
  std::string target;   // path or name
  std::string text;     // typed or expected text; file for screenshots
  double seconds = 0;   // wait
  double timeout = -1;  // below 0: the script's
};

class Script {
 public:
  // False with "line N: why" for the first line that is not a step.
  bool Parse(std::string_view text, std::string& error);
  bool Load(const std::string& file, std::string& error);

  // Runs the steps in order; false with "step N (line L: ...): why" at the first that failed.
  bool Run(TestDriver& driver, std::string& error);

  const std::vector<ScriptStep>& steps() const { return steps_; }
  double timeout = 10;

  // The node at `pathOrName` as a path from a top-level object; else, for a name, the first
  // active node of that name anywhere (else the first of that name), and for "a/b/c" the
  // path "b/c" below the first node named "a".
  static Node* Resolve(World& world, std::string_view pathOrName);

 private:
  bool RunStep(TestDriver& d, const ScriptStep& step, std::string& why);
  std::vector<ScriptStep> steps_;
};

}  // namespace engine
