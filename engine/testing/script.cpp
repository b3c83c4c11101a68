/*
 * Turns text into ScriptStep records and plays them on a TestDriver, stopping at the first
 * failure. Load reads a file into Parse, which checks each line through ReadStep; Run then hands
 * the steps to RunStep one by one. Steps that wait test their condition between frames until the
 * driver's game clock reaches the limit. They call Resolve again on each try, so a node created or
 * replaced meanwhile is found. Errors travel outward as strings, with callers adding the file,
 * line or step.
 */
#include "engine/testing/script.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += s;
  out += '"';
  return out;
}

// Stripping '\r' lets files with Windows line ends parse, since getline splits at '\n' only.
std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// Reads one step from its JSON object; false with the reason.
bool ReadStep(const nlohmann::json& j, ScriptStep& step, std::string& why) {
  if (!j.is_object()) {
    why = "a step is a JSON object";
    return false;
  }
  // A kind added here needs its own branch below and in RunStep; without one it is read as a
  // single text and then run as expect_text.
  static const char* kKinds[] = {"wait", "wait_for", "tap", "type", "back", "screenshot", "expect_text"};
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "timeout") {
      if (!it.value().is_number() || it.value().get<double>() < 0) {
        why = "\"timeout\" takes a number of seconds";
        return false;
      }
      step.timeout = it.value().get<double>();
      continue;
    }
    bool known = false;
    for (const char* k : kKinds) known = known || it.key() == k;
    if (!known) {
      why = "unknown step " + Quoted(it.key());
      return false;
    }
    // Keys come in sorted order, not as written: {"tap": "a", "back": true} reads "back" first and
    // is refused at "tap".
    if (!step.kind.empty()) {
      why = "one step a line (" + Quoted(step.kind) + " and " + Quoted(it.key()) + ")";
      return false;
    }
    step.kind = it.key();
    const auto& v = it.value();
    if (step.kind == "wait") {
      if (!v.is_number() || v.get<double>() < 0) {
        why = "\"wait\" takes a number of seconds";
        return false;
      }
      step.seconds = v.get<double>();
    } else if (step.kind == "back") {
      // Compares type as well as value, so 1 and "true" are refused along with false.
      if (v != true) {
        why = "\"back\" takes true";
        return false;
      }
    } else if (step.kind == "type" || step.kind == "expect_text") {
      if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string()) {
        why = Quoted(step.kind) + " takes [\"path\", \"text\"]";
        return false;
      }
      step.target = v[0].get<std::string>();
      step.text = v[1].get<std::string>();
    } else {
      if (!v.is_string() || v.get<std::string>().empty()) {
        why = Quoted(step.kind) + " takes a non-empty text";
        return false;
      }
      (step.kind == "screenshot" ? step.text : step.target) = v.get<std::string>();
    }
  }
  // Reached by {} and by an object that holds only "timeout".
  if (step.kind.empty()) {
    why = "no step in this line";
    return false;
  }
  return true;
}

// Searches depth first: a child is tested before its own subtree, and that subtree before the next
// sibling. `n` itself is not tested, and nothing below a destroyed node is looked at.
Node* FirstNamed(Node& n, std::string_view name, bool activeOnly) {
  for (size_t i = 0; i < n.childCount(); ++i) {
    Node* c = n.Child(i);
    if (c == nullptr || c->destroyed()) continue;
    if (c->name() == name && (!activeOnly || c->activeInHierarchy())) return c;
    if (Node* found = FirstNamed(*c, name, activeOnly)) return found;
  }
  return nullptr;
}

}  // namespace

bool Script::Parse(std::string_view text, std::string& error) {
  // Clearing first means a second Parse replaces the old steps instead of adding to them.
  steps_.clear();
  std::istringstream in{std::string(text)};
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Counted before blank lines and comments are skipped, so the number matches the file.
    ++line;
    std::string s = Trimmed(raw);
    if (s.empty() || s[0] == '#') continue;
    ScriptStep step;
    step.line = line;
    step.source = s;
    // The false turns exceptions off: bad JSON comes back as a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
    std::string why;
    if (j.is_discarded())
      why = "not JSON";
    else
      ReadStep(j, step, why);
    // ReadStep's return value can be ignored because it fills `why` each time it fails.
    if (!why.empty()) {
      error = "line " + std::to_string(line) + ": " + why;
      steps_.clear();
      return false;
    }
    steps_.push_back(std::move(step));
  }
  return true;
}

bool Script::Load(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  std::stringstream s;
  // An empty file sets the fail bit on `s`, but s.str() still gives an empty text, which parses to
  // no steps.
  s << in.rdbuf();
  if (!Parse(s.str(), error)) {
    error = file + ": " + error;
    return false;
  }
  return true;
}

Node* Script::Resolve(World& world, std::string_view pathOrName) {
  // An exact path wins even when that node is inactive; the name searches below prefer active
  // ones.
  if (Node* n = world.Find(pathOrName); n != nullptr && !n->destroyed()) return n;
  const size_t slash = pathOrName.find('/');
  if (slash == std::string_view::npos) {
    if (Node* n = FirstNamed(world.screen(), pathOrName, true)) return n;
    return FirstNamed(world.screen(), pathOrName, false);
  }
  // "panel/child": the first part names a node anywhere, the rest is a path below it.
  const std::string_view head = pathOrName.substr(0, slash), rest = pathOrName.substr(slash + 1);
  // The second pass also helps when the active head has no such child: for "menu/ok" it tries the
  // first "menu" in the tree, active or not.
  for (bool activeOnly : {true, false}) {
    Node* from = FirstNamed(world.screen(), head, activeOnly);
    if (from == nullptr) continue;
    if (Node* n = from->Find(rest); n != nullptr && !n->destroyed()) return n;
  }
  return nullptr;
}

bool Script::Run(TestDriver& driver, std::string& error) {
  for (size_t i = 0; i < steps_.size(); ++i) {
    std::string why;
    // A step that succeeds while the program stops still counts as failed, even if it is the last
    // one.
    if (RunStep(driver, steps_[i], why) && !driver.stopped()) continue;
    if (why.empty() || driver.stopped()) why = "the program stopped before the step was done";
    error = "step " + std::to_string(i + 1) + " (line " + std::to_string(steps_[i].line) + ": " +
            steps_[i].source + "): " + why;
    return false;
  }
  return true;
}

bool Script::RunStep(TestDriver& d, const ScriptStep& step, std::string& why) {
  World& world = d.world();
  // A time-out of 0 is a real value, not "unset": the condition is tried once, with no frame run
  // by the loop below.
  const double limit = step.timeout >= 0 ? step.timeout : timeout;
  // Runs frames until `ready` holds or the time-out passes; `ready` is checked first.
  auto until = [&](const std::function<bool()>& ready) {
    const double end = d.elapsed() + limit;
    while (!ready()) {
      if (d.elapsed() >= end || d.stopped()) return false;
      d.Frame();
    }
    return true;
  };
  auto after = [&] {
    std::ostringstream o;
    o << " after " << limit << " s";
    return o.str();
  };

  if (step.kind == "wait") {
    // Advance runs at least one frame, so a wait of 0 has to skip it to take no time.
    if (step.seconds > 0) d.Advance(step.seconds);
    return true;
  }
  if (step.kind == "back") {
    d.PressBack();
    return true;
  }
  if (step.kind == "screenshot") {
    if (d.Screenshot(step.text)) return true;
    why = d.lastError();
    return false;
  }
  if (step.kind == "wait_for") {
    if (until([&] {
          Node* n = Resolve(world, step.target);
          return n != nullptr && n->activeInHierarchy();
        }))
      return true;
    // Looks once more to tell a missing node from an inactive one.
    why = (Resolve(world, step.target) == nullptr ? "no node " : "no active node ") + Quoted(step.target) +
          after();
    return false;
  }
  if (step.kind == "tap" || step.kind == "type") {
    // A try refused by the reach test queues no input, so waiting does not pile up taps. A Type
    // whose tap went through but brought no focus taps again on the next try.
    bool done = until([&] {
      Node* n = Resolve(world, step.target);
      if (n == nullptr) return false;
      return step.kind == "tap" ? d.Tap(n) : d.Type(n, step.text);
    });
    if (done) return true;
    Node* n = Resolve(world, step.target);
    // lastError() holds the reason of the latest try, not the first.
    why = n == nullptr ? "no node " + Quoted(step.target) + after() : d.lastError() + after();
    return false;
  }
  // expect_text
  std::string seen;
  bool found = false;
  if (until([&] {
        Node* n = Resolve(world, step.target);
        found = n != nullptr;
        if (!found) return false;
        seen = TestDriver::TextOf(n);
        return seen == step.text;
      }))
    return true;
  why = found ? Quoted(step.target) + " shows " + Quoted(seen) + ", not " + Quoted(step.text) + after()
              : "no node " + Quoted(step.target) + after();
  return false;
}

}  // namespace engine
