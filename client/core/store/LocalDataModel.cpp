/*
 * Turns a time point into the text of its local calendar day.
 */
#include "client/core/store/LocalDataModel.h"

#include <cstdio>
#include <ctime>

namespace Zekora::Models {

std::string LocalDataModel::DateText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[48];
  // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 print as 03 and 2024.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  std::string full(text);
  return full.substr(0, full.find(' '));
}

}  // namespace Zekora::Models
