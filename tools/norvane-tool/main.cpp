// Small developer commands around the client's local store.
//
//   norvane-tool store-roundtrip IN OUT   loads a data.xml and saves it again as OUT
#include <cstdio>
#include <string>
#include <string_view>

#include "client/core/store/AtomicFile.h"
#include "client/core/store/GameData.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: norvane-tool store-roundtrip IN OUT\n");
  return 2;
}

int StoreRoundTrip(const std::string& in, const std::string& out) {
  std::string text, error;
  if (!Zekora::Store::ReadWholeFile(in, text, error)) {
    std::fprintf(stderr, "norvane-tool: %s\n", error.c_str());
    return 1;
  }
  Zekora::Models::GameData data;
  if (!Zekora::Models::GameData::LoadFromText(text, data, error)) {
    std::fprintf(stderr, "norvane-tool: %s is not a readable store: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  Zekora::Models::GameData::path = out;
  if (!data.Save(&error)) {
    std::fprintf(stderr, "norvane-tool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "store-roundtrip" && argc == 4) return StoreRoundTrip(argv[2], argv[3]);
  return Usage();
}
