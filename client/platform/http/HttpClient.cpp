/*
 * Runs HTTP transfers on a libcurl multi handle and hands each result to a callback. Send
 * configures an easy handle and files its Transfer under an id; Poll moves the sockets, collects
 * what has finished, fills in the response and then runs the callbacks. An id sits in transfers_
 * while the transfer is in flight, then in dispatching_ until its callback starts, and Abort
 * clears it from both. There is no locking around these tables, so one thread should make the
 * calls.
 */
#include "client/platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace Zekora::Platform {

namespace {
struct HeaderState {
  std::string statusLine;
  HttpHeaders headers;
};
}  // namespace

// Lives on the heap because libcurl keeps raw pointers into it (error buffer, body, header state,
// request data). Its address must stay fixed until the easy handle is cleaned up; moving the
// unique_ptr between containers is fine.
struct HttpClient::Transfer {
  CURL* easy = nullptr;
  HeaderState replyHeaders;
  curl_slist* headerList = nullptr;
  HttpRequest request;
  Callback onDone;
  HttpResponse response;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // The easy handle refers to the header list, so it goes first. It must already be out of the
  // multi handle by then.
  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headerList != nullptr) curl_slist_free_all(headerList);
  }
};

namespace {

// May be called many times per reply, each time with the next piece. Returning any other count
// would make libcurl fail the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string TrimLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reply headers; a new status line (after a redirect or a 100 Continue) starts over.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HeaderState*>(user);
  std::string line = TrimLineEnd(std::string(data, size * count));
  if (line.rfind("HTTP/", 0) == 0) {
    state->statusLine = line;
    state->headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    std::size_t start = value.find_first_not_of(" \t");
    state->headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : value.substr(start));
  }
  return size * count;
}

}  // namespace

HttpClient::HttpClient() {
  EnsureCurlReady();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Order matters: detach each easy handle, free it with its Transfer, and only then clean up the
  // multi handle. Callbacks still pending are dropped without a call.
  for (auto& [id, transfer] : transfers_) curl_multi_remove_handle(multi_, transfer->easy);
  transfers_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::Shared() {
  static HttpClient client;
  return client;
}

HttpClient::Id HttpClient::Send(HttpRequest request, Callback onDone) {
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->onDone = std::move(onDone);
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  // Options below must point into the stored request, not the moved-from parameter: libcurl does
  // not copy the POSTFIELDS data, so it has to last as long as the transfer.
  const HttpRequest& req = transfer->request;

  curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, req.timeoutMs);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->response.body);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer->replyHeaders);

  if (req.method != "GET") {
    // An explicit size lets the body hold zero bytes. POSTFIELDS turns the request into a POST;
    // for another verb such as PUT, CUSTOMREQUEST then replaces just the method name.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body.c_str());
    if (req.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  curl_slist* list = nullptr;
  // Small forms go out at once instead of waiting for a "100 Continue".
  list = curl_slist_append(list, "Expect:");
  if (!req.contentType.empty()) list = curl_slist_append(list, ("Content-Type: " + req.contentType).c_str());
  for (const auto& [name, value] : req.headers) {
    // "Name;" is curl's way to send a header whose value is empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // libcurl uses the list without copying it, so the Transfer keeps it and frees it later.
  transfer->headerList = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  Id id = nextId_++;
  // The id travels inside the handle, which lets Poll get from a finished handle back to its table
  // entry.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  transfers_.emplace(id, std::move(transfer));
  return id;
}

void HttpClient::Abort(Id id) {
  // A transfer that finished in the current Poll has already left transfers_, so removing its id
  // here is what silences its callback.
  std::erase(dispatching_, id);
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
  transfers_.erase(it);
}

bool HttpClient::InFlight(Id id) const {
  return transfers_.count(id) != 0;
}

void HttpClient::Poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(multi, &running);

  // Finished transfers leave the table before any callback runs, so a callback may
  // freely send or abort others.
  std::vector<std::pair<Id, std::unique_ptr<Transfer>>> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    Id id = static_cast<Id>(reinterpret_cast<std::uintptr_t>(priv));
    // Copied out now because msg is no longer valid once its handle is removed from the multi
    // handle.
    CURLcode result = msg->data.result;
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    Transfer& t = *it->second;
    curl_multi_remove_handle(multi, t.easy);

    t.response.headers = std::move(t.replyHeaders.headers);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
      // A cut-off or timed-out transfer counts as no answer, whatever arrived before.
      t.response.status = 0;
      t.response.networkError = true;
      t.response.error = t.errorBuffer[0] != '\0' ? std::string(t.errorBuffer) : curl_easy_strerror(result);
    } else {
      t.response.status = status;
      // A 404 still delivers its body and headers; error gets the status line, or "HTTP 404" if
      // none was seen.
      if (status >= 400) {
        t.response.httpError = true;
        t.response.error =
            t.replyHeaders.statusLine.empty() ? "HTTP " + std::to_string(status) : t.replyHeaders.statusLine;
      }
    }
    finished.emplace_back(id, std::move(it->second));
    transfers_.erase(it);
  }
  // A callback may abort another transfer that finished in this same poll: that one
  // then stays silent too.
  for (auto& [id, t] : finished) dispatching_.push_back(id);
  for (auto& [id, t] : finished) {
    // Looked up afresh for each entry, since an earlier callback may have changed dispatching_.
    // The id is erased before its own callback starts, so no iterator is held across the call.
    auto pending = std::find(dispatching_.begin(), dispatching_.end(), id);
    if (pending == dispatching_.end()) continue;
    dispatching_.erase(pending);
    if (t->onDone) t->onDone(std::move(t->response));
  }
}

// Only sleeps until activity or the timeout; Poll must follow to process data and deliver
// callbacks.
void HttpClient::Wait(int timeoutMs) {
  int fds = 0;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, &fds);
}

}  // namespace Zekora::Platform
