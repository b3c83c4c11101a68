// Requests as a client may send them, through the whole server without the network: the
// router, every area's handlers and the SQLite store. The input is
//   METHOD\nTARGET\nAUTH\nBODY
// where TARGET is a path with an optional "?query", AUTH is "T" for the token of a guest
// made with the server, or else the raw Authorization header, and BODY is a form body.
// Checks: no request makes the server fail (a 500), every reply has an HTTP status and a
// JSON reply is JSON.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/app/server.hpp"
#include "server/http/fields.hpp"

namespace {

using namespace norvane::server;

std::unique_ptr<GameServer> server;
std::string guest_token;

std::string_view next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const auto line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

void remove_data(const char* dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A new server on an empty store, with one guest signed in.
void fresh_server() {
  static std::string data_dir;
  server.reset();
  if (!data_dir.empty()) remove_data(data_dir.c_str());
  // The store lives in memory-backed storage when there is some, so commits stay cheap.
  std::string pattern =
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm/norvane-fuzz-XXXXXX" : "/tmp/norvane-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("fuzz_server_routes: no data folder");
    std::abort();
  }
  data_dir = pattern;
  static bool cleanup_registered = false;
  if (!cleanup_registered) {
    cleanup_registered = true;
    std::atexit([] {
      server.reset();
      remove_data(data_dir.c_str());
    });
  }

  ServerOptions opts;
  opts.host = "127.0.0.1";
  opts.port = 0;
  opts.data_dir = data_dir;
  opts.threads = 1;
  opts.db_pool = 2;
  opts.hash_strength = HashStrength::Fast;
  server = std::make_unique<GameServer>(std::move(opts));

  Request make_guest;
  make_guest.method = "GET";
  make_guest.path = "/user_management/create_random_user/";
  const Reply r = server->handle(make_guest);
  const auto body = nlohmann::json::parse(r.body, nullptr, false);
  if (r.status != 200 || !body.is_object() || !body.contains("auth_token")) {
    std::fprintf(stderr, "fuzz_server_routes: no guest: %d %s\n", r.status, r.body.c_str());
    std::abort();
  }
  guest_token = body["auth_token"].get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spdlog::set_level(spdlog::level::err);
  fresh_server();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every player, match and ranking makes later requests slower; start over now and then.
  static int served = 0;
  if (++served % 2000 == 0) fresh_server();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  Request req;
  req.method = std::string(next_line(rest));
  const auto target = next_line(rest);
  const auto auth = next_line(rest);
  const auto q = target.find('?');
  req.path = std::string(target.substr(0, q));
  req.remote_addr = "127.0.0.1";
  req.authorization = auth == "T" ? "Token " + guest_token : std::string(auth);
  // As the listener does: fields above its limit are refused before any handler runs.
  const auto limit = server->app().opts.max_field_bytes;
  try {
    if (q != std::string_view::npos) req.query = parse_fields(target.substr(q + 1), limit);
    if (!rest.empty()) req.form = parse_fields(rest, limit);
  } catch (const FieldTooLong&) {
    return 0;
  }
  const Reply reply = server->handle(req);
  if (reply.status < 100 || reply.status > 599 || reply.status == 500) {
    std::fprintf(stderr, "fuzz_server_routes: %s %s gave %d: %s\n", req.method.c_str(), req.path.c_str(),
                 reply.status, reply.body.c_str());
    std::abort();
  }
  if (reply.content_type.rfind("application/json", 0) == 0 && !nlohmann::json::accept(reply.body)) {
    std::fprintf(stderr, "fuzz_server_routes: %s %s gave a reply that is not JSON: %s\n", req.method.c_str(),
                 req.path.c_str(), reply.body.c_str());
    std::abort();
  }
  return 0;
}
