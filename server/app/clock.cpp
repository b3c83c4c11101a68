/*
 * Formats epoch seconds as UTC date-time text; gmtime_r fills a local struct, so concurrent calls
 * share nothing.
 */
#include "server/app/clock.hpp"

#include <ctime>

namespace norvane::server {

std::string iso_time(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

}  // namespace norvane::server
