// data.xml as the device may hold it: damaged, cut off or edited by hand.
// Checks: whatever loads saves to a text that loads again to the same store.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/core/store/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Zekora::Models::GameData;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  GameData loaded;
  std::string error;
  if (!GameData::LoadFromText(text, loaded, error)) return 0;
  const std::string saved = loaded.ToXmlText();
  // The store writes nothing for a missing challenge, and a store without one loads with
  // the empty challenge a new store starts with: that one change is expected.
  GameData expected = loaded;
  if (!expected.challenge) expected.challenge = Zekora::Models::ChallengeModel{};
  const std::string wanted = expected.ToXmlText();
  GameData again;
  if (!GameData::LoadFromText(saved, again, error)) {
    std::fprintf(stderr, "fuzz_store_xml: a saved store does not load: %s\n", error.c_str());
    std::abort();
  }
  const std::string second = again.ToXmlText();
  if (second != wanted) {
    std::size_t at = 0;
    while (at < wanted.size() && at < second.size() && wanted[at] == second[at]) ++at;
    const std::size_t from = at < 200 ? 0 : at - 200;
    std::fprintf(stderr,
                 "fuzz_store_xml: a store changes on its second save, at %zu:\n%s\n--- then ---\n%s\n", at,
                 wanted.substr(from, 400).c_str(), second.substr(from, 400).c_str());
    std::abort();
  }
  return 0;
}
