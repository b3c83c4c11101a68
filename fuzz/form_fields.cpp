// Query strings and form bodies as a client may send them, byte for byte.
// Checks: no value longer than the limit gets through, and fields written back with
// percent_encode read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/http/fields.hpp"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_form_fields: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvane::server;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A small limit, so the fuzzer meets both sides of it.
  constexpr std::size_t kLimit = 16;
  Fields fields;
  try {
    fields = parse_fields(text, kLimit);
  } catch (const FieldTooLong&) {
    return 0;
  }
  std::string again;
  for (const auto& [name, value] : fields.items()) {
    if (value.size() > kLimit) fail("a value above the limit got through");
    if (name.empty() && value.empty()) continue;  // "=" and "" carry nothing to write back
    if (!again.empty()) again += '&';
    again += percent_encode(name) + "=" + percent_encode(value);
  }
  const Fields back = parse_fields(again, kLimit);
  std::size_t j = 0;
  for (const auto& item : fields.items()) {
    if (item.first.empty() && item.second.empty()) continue;
    if (j >= back.items().size() || back.items()[j] != item) fail("fields do not survive encoding");
    ++j;
  }
  if (j != back.items().size()) fail("encoding added fields");
  if (percent_decode(percent_encode(text), false) != text) fail("percent_encode does not round-trip");
  return 0;
}
