#include "client/core/models/Users.h"

namespace Zekora::Models {

bool UserModel::IsSameUser(std::string_view name) const {
  // An empty name stands for a missing one.
  if (username.empty() || name.empty() || username.size() != name.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(username[i]) != lower(name[i])) return false;
  return true;
}

}  // namespace Zekora::Models
