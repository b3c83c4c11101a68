#include "server/store/store.hpp"

#include <charconv>
#include <filesystem>

namespace norvane::server {

std::int64_t Row::i64(std::size_t i) const {
  const auto& c = cols.at(i);
  if (!c) return 0;
  std::int64_t v = 0;
  const char* b = c->data();
  const char* e = b + c->size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec == std::errc{} && p == e) return v;
  // Sums and averages may come back as decimals.
  return static_cast<std::int64_t>(f64(i));
}

double Row::f64(std::size_t i) const {
  const auto& c = cols.at(i);
  if (!c || c->empty()) return 0.0;
  try {
    return std::stod(*c);
  } catch (const std::exception&) {
    throw StoreError("not a number in column " + std::to_string(i));
  }
}

std::unique_ptr<Store> open_store(const std::string& url, const std::string& data_dir, int pool_size) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return open_postgres(url, pool_size);
  }
  std::string file = url;
  if (file.rfind("sqlite:", 0) == 0) file = file.substr(7);
  if (file.empty()) file = (std::filesystem::path(data_dir) / "norvane.db").string();
  return open_sqlite(file, pool_size);
}

}  // namespace norvane::server
