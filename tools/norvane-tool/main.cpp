// Small developer commands around the client's local store.
//
//   norvane-tool store-roundtrip IN OUT   loads a data.xml and saves it again as OUT
//   norvane-tool store-torture [--kills N] [--seed S] [--dir D] [-v]
//                                         kills a saving child N times; exit 0 when every
//                                         kill left the store whole
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/core/store/AtomicFile.h"
#include "client/core/store/GameData.h"
#include "tools/store-torture/StoreTorture.h"

namespace {

// Returns 2 so that a caller can tell bad arguments from a command that ran and failed, which
// gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: norvane-tool store-roundtrip IN OUT\n"
               "       norvane-tool store-torture [--kills N] [--seed S] [--dir D] [-v]\n");
  return 2;
}

// Nothing is written until IN has been both read and parsed, so a bad input returns 1 and leaves
// OUT as it was. Each step reports its failure through the same error string.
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
  // Save takes no destination: it writes to this static path, shared by all GameData objects, so
  // the path must be set first.
  Zekora::Models::GameData::path = out;
  if (!data.Save(&error)) {
    std::fprintf(stderr, "norvane-tool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int StoreTorture(int argc, char** argv) {
  Zekora::Tools::StoreTortureOptions options;
  // Options start at index 2, after the program name and the command.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends in the usage
    // text.
    const bool hasValue = i + 1 < argc;
    if (arg == "--kills" && hasValue) {
      // Text with no leading number becomes 0 here, which the check after the loop rejects.
      options.kills = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--dir" && hasValue) {
      options.folder = argv[++i];
    } else if (arg == "-v") {
      options.verbose = true;
    } else {
      return Usage();
    }
  }
  if (options.kills <= 0) return Usage();
  const auto r = Zekora::Tools::RunStoreTorture(options);
  std::printf(
      "kills %d\ndamaged %d\nwrong state %d\nkept the state before the save %d\n"
      "took the state of the save %d\nkills during a save %d\nsaves finished %d\nmost files beside data.xml "
      "after a kill %d\n"
      "files beside data.xml at the end %d\n",
      r.kills, r.damaged, r.wrongGeneration, r.keptOld, r.tookNew, r.duringSave, r.savesCompleted,
      r.maxLeftoverFiles, r.leftoverAtEnd);
  if (!r.firstFault.empty()) std::printf("first fault: %s\n", r.firstFault.c_str());
  // A run that stops before its first kill, say because the first save failed, has kills at 0, so
  // ok() is false and the exit status is 1.
  return r.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "store-roundtrip" && argc == 4) return StoreRoundTrip(argv[2], argv[3]);
  if (command == "store-torture") return StoreTorture(argc, argv);
  return Usage();
}
