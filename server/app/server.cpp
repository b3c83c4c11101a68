/*
 * Puts the game server together and runs it over HTTP or HTTPS. Construction opens and migrates
 * the store, builds the shared app state and sets up the areas on the router; binding then opens
 * the port, and serving runs either on the caller's thread or on one of its own. An HTTP request
 * is turned into a plain Request and passed to handle, which picks health check, media file, kept
 * reply or router, and the Reply is written back. A separate ticker thread does timed work until
 * the server is stopped.
 */
#include "server/app/server.hpp"

#include <httplib.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/app/crypto.hpp"
#include "server/game/accounts.hpp"
#include "server/store/migrations.hpp"
#include "server/store/resent_requests.hpp"

namespace norvane::server {

namespace fs = std::filesystem;

namespace {

// cpp-httplib listens with an accept queue of 5: a burst of players connecting at
// once would see their connects dropped and retried a second later.
template <class Base>
class Listener final : public Base {
 public:
  using Base::Base;
  // Calling listen again on a socket that already listens just changes its queue length, so this
  // must run after the port is bound.
  void widen_accept_queue() { ::listen(this->svr_sock_, 1024); }
};

}  // namespace

GameServer::GameServer(ServerOptions opts, std::unique_ptr<Store> store, std::shared_ptr<const Clock> clock,
                       std::shared_ptr<CodeSender> sender)
    : store_(std::move(store)), clock_(std::move(clock)), sender_(std::move(sender)) {
  fs::create_directories(opts.data_dir);
  // A null store, clock or sender gets a default. The data folder is made first because the
  // default outbox file lives in it.
  if (!store_) store_ = open_store(opts.db, opts.data_dir, opts.db_pool);
  if (!clock_) clock_ = std::make_shared<SystemClock>();
  if (!sender_) sender_ = std::make_shared<OutboxSender>((fs::path(opts.data_dir) / "outbox.txt").string());
  // Runs before the token check and the areas are set up, so neither meets an older schema.
  auto applied = migrate(*store_);
  if (!applied.empty())
    spdlog::info("applied {} schema migration(s), newest {}", applied.size(), applied.back());
  // opts is moved away here; code below this line has to read app_->opts.
  app_ = std::make_unique<App>(App{std::move(opts), *store_, *clock_, *sender_, {}});
  tokens_ = std::make_unique<TokenCache>(
      [this](std::string_view token) { return user_of_token(*store_, token); }, std::chrono::seconds(2));
  // Set before setup_areas, so the hook is already in place when the areas are set up.
  app_->hooks.tokens_revoked = [this](std::int64_t user) { tokens_->forget_user(user); };
  router_.set_token_check([this](std::string_view token) { return tokens_->user_of(token); });
  setup_areas(router_, *app_);
}

GameServer::~GameServer() {
  // The serving and ticker threads use this object, so they must be joined before its members go.
  stop();
}

Reply GameServer::serve_media(const std::string& path) const {
  Reply r;
  // The caller has checked the prefix: "/media/a/b.png" leaves "a/b.png".
  const std::string rel = path.substr(std::string("/media/").size());
  // Only plain names below the media folder: no "..", no hidden files, no odd bytes.
  bool ok = !rel.empty() && rel.find("..") == std::string::npos && rel.front() != '/';
  for (char c : rel) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.' || c == '/';
    ok = ok && plain;
  }
  std::ifstream in;
  // A leading slash was ruled out above because joining an absolute path would discard media_dir.
  if (ok) in.open(fs::path(app_->opts.media_dir) / rel, std::ios::binary);
  // A refused name and a missing file get the same 404 reply.
  if (!ok || !in) {
    r.status = 404;
    r.body = iq_model("not_found", texts::not_found).dump();
    return r;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  r.body = ss.str();
  const auto ext = fs::path(rel).extension().string();
  r.content_type = ext == ".svg" ? "image/svg+xml" : ext == ".png" ? "image/png" : "application/octet-stream";
  return r;
}

Reply GameServer::handle(const Request& req) {
  if (req.path == "/healthz" && req.method == "GET") {
    Reply r;
    r.body = iq_model("ok", "سرور در دسترس است.").dump();
    return r;
  }
  if (req.method == "GET" && req.path.rfind("/media/", 0) == 0) return serve_media(req.path);
  // A request whose key is empty or over 128 bytes, or that has no Authorization, is not refused:
  // it goes to the router each time it is sent.
  if (!req.idempotency_key.empty() && req.idempotency_key.size() <= 128 && !req.authorization.empty()) {
    // A resend of a request already carried out gets the first reply, not a second run. The
    // key is the player's, for this route only; the token is stored hashed with it.
    const auto key =
        sha256_hex(req.authorization + "\n" + req.method + " " + req.path + "\n" + req.idempotency_key);
    const KeptReply kept = once_per_key(
        app_->store, key, app_->now(),
        [&] {
          Reply r = router_.dispatch(*app_, req);
          return KeptReply{r.status, std::move(r.body), std::move(r.content_type)};
        },
        iq_model("error", texts::server_fault).dump());
    return Reply{kept.status, kept.body, kept.content_type};
  }
  return router_.dispatch(*app_, req);
}

int GameServer::bind() {
  const auto& o = app_->opts;
  if (!o.tls_cert.empty()) {
    auto ssl = std::make_unique<Listener<httplib::SSLServer>>(o.tls_cert.c_str(), o.tls_key.c_str());
    if (!ssl->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
    http_ = std::move(ssl);
  } else {
    http_ = std::make_unique<Listener<httplib::Server>>();
  }
  auto& s = *http_;
  // Without it every keep-alive reply waits for the peer's delayed ACK.
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(100000);
  // httplib answers a larger body with 413 itself, and the error handler below supplies the text.
  s.set_payload_max_length(o.max_body_bytes);
  const int threads = o.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  s.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // This handler also runs for error statuses set by serve, so replies that already have a
        // body are left alone.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* text = res.status == 413   ? texts::too_large
                           : res.status == 404 ? texts::not_found
                           : res.status >= 500 ? texts::server_fault
                                               : "درخواست نامعتبر است.";
        res.set_content(iq_model("error", text).dump(), "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));
  // One catch-all handler per method: the router does the matching. (A pre-routing
  // handler would run before the body has been read.)
  const auto serve = [this](const httplib::Request& hreq, httplib::Response& res) {
    Request req;
    req.method = hreq.method;
    req.path = hreq.path;
    req.remote_addr = hreq.remote_addr;
    req.authorization = hreq.get_header_value("Authorization");
    req.idempotency_key = hreq.get_header_value("Idempotency-Key");
    const auto limit = app_->opts.max_field_bytes;
    try {
      // target still holds the raw query string, so parse_fields gets it undecoded and without the
      // question mark.
      const auto q = hreq.target.find('?');
      if (q != std::string::npos)
        req.query = parse_fields(std::string_view(hreq.target).substr(q + 1), limit);
      const auto type = hreq.get_header_value("Content-Type");
      // The prefix test lets "; charset=utf-8" follow the type, and a body with no type is read as
      // a form. Any other type leaves form empty.
      if (!hreq.body.empty() && (type.empty() || type.rfind("application/x-www-form-urlencoded", 0) == 0)) {
        req.form = parse_fields(hreq.body, limit);
      }
    } catch (const FieldTooLong&) {
      // An over-long field ends the request here, before handle runs.
      res.status = 413;
      res.set_content(iq_model("error", texts::too_large).dump(), "application/json; charset=utf-8");
      return;
    }
    Reply r = handle(req);
    res.status = r.status;
    res.set_content(std::move(r.body), r.content_type);
  };
  s.Get(".*", serve);
  s.Post(".*", serve);
  s.Put(".*", serve);
  s.Patch(".*", serve);
  s.Delete(".*", serve);
  // Asking for port 0 gives the number the system picked; a failed bind gives -1 on both paths,
  // which the next check turns into an exception.
  const int port = o.port == 0 ? s.bind_to_any_port(o.host) : (s.bind_to_port(o.host, o.port) ? o.port : -1);
  if (port <= 0) throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  // Neither Listener type derives from the other, so only the cast that matches the server made
  // above succeeds.
  if (auto* plain = dynamic_cast<Listener<httplib::Server>*>(http_.get())) plain->widen_accept_queue();
  if (auto* tls = dynamic_cast<Listener<httplib::SSLServer>*>(http_.get())) tls->widen_accept_queue();
  port_ = port;
  if (app_->opts.public_url.empty() && o.port == 0) {
    // Picture links must name the port really bound.
    app_->opts.port = port;
  }
  return port;
}

// Calls the areas' timed work once a second while the server serves; a failure
// is logged and the next second tries again.
void GameServer::start_ticker() {
  // Does nothing when the ticker already runs or when no timed hook is set, so the hook must be
  // filled in before start or run.
  if (ticker_.joinable() || !app_->hooks.every_second) return;
  ticker_stop_ = false;
  ticker_ = std::thread([this] {
    std::unique_lock lock(ticker_mu_);
    // wait_for gives false after a second without a stop, which runs a tick, and true once the
    // flag is set, which ends the loop.
    while (!ticker_cv_.wait_for(lock, std::chrono::seconds(1), [this] { return ticker_stop_; })) {
      // The lock is dropped while the work runs, so stop_ticker can set the flag during a slow
      // tick instead of blocking on the mutex.
      lock.unlock();
      try {
        app_->hooks.every_second();
      } catch (const std::exception& e) {
        spdlog::error("timed work failed: {}", e.what());
      }
      lock.lock();
    }
  });
}

void GameServer::stop_ticker() {
  {
    // Setting the flag under the mutex keeps the notify from falling between the ticker's check
    // and its wait, which would delay the stop by up to a second.
    std::lock_guard lock(ticker_mu_);
    ticker_stop_ = true;
  }
  ticker_cv_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

int GameServer::start() {
  // Binding on the caller's thread lets a failure reach the caller as an exception.
  const int port = bind();
  start_ticker();
  // listen_after_bind blocks, hence the thread; the loop after it waits until the server runs, so
  // callers can connect once start returns.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

int GameServer::run() {
  const int port = bind();
  spdlog::info("norvane-server listening on {}:{} ({})", app_->opts.host, port,
               app_->opts.tls_cert.empty() ? "http" : "https");
  start_ticker();
  // Blocks while the server serves. The ticker still runs afterwards and is joined by stop() or
  // the destructor.
  http_->listen_after_bind();
  return port;
}

void GameServer::stop() {
  // The ticker goes first, so no timed work starts while the server shuts down. The joinable
  // checks let the destructor call this again after an explicit stop().
  stop_ticker();
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace norvane::server
