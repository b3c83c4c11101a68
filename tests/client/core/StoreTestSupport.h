#pragma once
// Shared pieces of the local store tests: a private data folder and an XML tree comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "client/core/store/DataManager.h"

namespace store_test {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string FixtureText(const std::string& name = "data.xml") {
  return ReadText(std::string(NORVANE_CORE_FIXTURES) + "/" + name);
}

// Each test gets its own data folder, and the state holder starts empty.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/norvane-store-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    Project::Common::Controllers::DataManager::SetDataFolder(folder_);
    Project::Common::Controllers::DataManager::gameData.reset();
  }
  void TearDown() override {
    Project::Common::Controllers::DataManager::gameData.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string DataPath() const { return folder_ + "/data.xml"; }
  std::string folder_;
};

// Compares two element trees: names, attributes, texts and the order of children. Returns an
// empty text when they are the same, else where they first differ. Indentation is ignored.
inline std::string TreeDifference(const pugi::xml_node& a, const pugi::xml_node& b,
                                  const std::string& path = "") {
  const std::string here = path + "/" + a.name();
  if (std::string(a.name()) != b.name()) return here + ": element " + a.name() + " vs " + b.name();
  for (pugi::xml_attribute x = a.first_attribute(), y = b.first_attribute();;
       x = x.next_attribute(), y = y.next_attribute()) {
    if (!x && !y) break;
    if (!x || !y) return here + ": attributes differ";
    if (std::string(x.name()) != y.name() || std::string(x.value()) != y.value())
      return here + ": attribute " + x.name() + "=" + x.value() + " vs " + y.name() + "=" + y.value();
  }
  if (std::string(a.child_value()) != b.child_value())
    return here + ": text \"" + a.child_value() + "\" vs \"" + b.child_value() + "\"";
  pugi::xml_node x = a.first_child(), y = b.first_child();
  auto skip = [](pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
  };
  for (x = skip(x), y = skip(y); x || y; x = skip(x.next_sibling()), y = skip(y.next_sibling())) {
    if (!x) return here + ": extra element " + y.name() + " on the right";
    if (!y) return here + ": element " + x.name() + " missing on the right";
    std::string d = TreeDifference(x, y, here);
    if (!d.empty()) return d;
  }
  return "";
}

inline std::string DocumentDifference(const std::string& left, const std::string& right) {
  pugi::xml_document a, b;
  if (!a.load_buffer(left.data(), left.size())) return "left is not XML";
  if (!b.load_buffer(right.data(), right.size())) return "right is not XML";
  return TreeDifference(a.document_element(), b.document_element());
}

}  // namespace store_test
