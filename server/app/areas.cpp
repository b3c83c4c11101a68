#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/app/app.hpp"

namespace norvane::server {
namespace {

struct Areas {
  std::mutex mu;
  std::vector<std::pair<std::string, AreaSetup>> items;
};

Areas& areas() {
  static Areas a;
  return a;
}

}  // namespace

bool register_area(const char* name, AreaSetup setup) {
  auto& a = areas();
  std::lock_guard lock(a.mu);
  a.items.emplace_back(name, setup);
  return true;
}

void setup_areas(Router& router, App& app) {
  std::vector<std::pair<std::string, AreaSetup>> items;
  {
    auto& a = areas();
    std::lock_guard lock(a.mu);
    items = a.items;
  }
  // Registration order depends on link order; setting up by name keeps it stable.
  std::sort(items.begin(), items.end());
  for (const auto& [name, setup] : items) setup(router, app);
}

}  // namespace norvane::server
