/*
 * Fetches pictures by URL, recognises their format from the bytes and caches them in memory and on
 * disk. Load tries memory, then the disk file, then a download that callers asking for the same
 * URL share. Finished checks the reply, stores the file, and then serves the waiters. The
 * HttpClient is held by reference and must outlive the loader, whose destructor aborts downloads
 * through it.
 */
#include "client/platform/image/ImageLoader.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"

namespace Zekora::Platform {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

// SVG is text: skip a byte-order mark, blanks, the XML declaration, comments and a doctype
// before the first element, which must be <svg.
bool LooksLikeSvg(std::string_view s) {
  if (StartsWith(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
  // Each pass removes one prologue item; the cap bounds the work on input made of endless
  // comments.
  for (int guard = 0; guard < 64; ++guard) {
    std::size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    s.remove_prefix(start);
    // The character after the name must end it, so "<svgfoo" is refused.
    if (StartsWith(s, "<svg"))
      return s.size() > 4 && (s[4] == ' ' || s[4] == '>' || s[4] == '\n' || s[4] == '\t' || s[4] == '\r');
    std::string_view close;
    if (StartsWith(s, "<?")) {
      close = "?>";
    } else if (StartsWith(s, "<!--")) {
      // Tested before the plain "<!" case, which would also match a comment and stop at the first
      // '>' inside it.
      close = "-->";
    } else if (StartsWith(s, "<!")) {
      close = ">";
    } else {
      return false;
    }
    std::size_t end = s.find(close);
    if (end == std::string_view::npos) return false;
    s.remove_prefix(end + close.size());
  }
  return false;
}

}  // namespace

// Looks at leading bytes only and does not decode, so a match does not prove the picture is whole.
// Size tests stand before the substr calls at an offset because substr throws when the offset lies
// past the end.
std::string SniffPictureFormat(std::string_view b) {
  if (StartsWith(b, "\x89PNG\r\n\x1a\n") && b.size() >= 24 && b.substr(12, 4) == "IHDR") return "png";
  if (b.size() >= 4 && StartsWith(b, "\xFF\xD8\xFF")) return "jpeg";
  if ((StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) && b.size() >= 10) return "gif";
  if (b.size() >= 12 && StartsWith(b, "RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  if (b.size() >= 26 && StartsWith(b, "BM")) return "bmp";
  // Only the first 4096 bytes are searched, so a longer prologue before the svg element gives no
  // match.
  if (LooksLikeSvg(b.substr(0, 4096))) return "svg";
  return {};
}

// Two lowercase digits per byte, high half first: 0x0A gives "0a". SHA-256 has 32 bytes, so the
// result is 64 characters.
std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

ImageLoader::ImageLoader(HttpClient& http, std::filesystem::path cacheFolder, long timeoutMs)
    : http_(http), folder_(std::move(cacheFolder)), timeoutMs_(timeoutMs) {}

ImageLoader::~ImageLoader() {
  // The completion callbacks capture this, so none may run after the loader is gone.
  for (auto& [url, download] : downloads_) http_.Abort(download.id);
}

std::filesystem::path ImageLoader::CachePath(const std::string& url) const {
  // Hashing gives a fixed-length name without slashes or other URL characters. The same URL maps
  // to the same file in later runs.
  return folder_ / Sha256Hex(url);
}

std::shared_ptr<const DownloadedPicture> ImageLoader::FromDisk(const std::string& url) {
  std::filesystem::path file = CachePath(url);
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto picture = std::make_shared<DownloadedPicture>();
  picture->bytes = std::move(bytes).str();
  picture->format = SniffPictureFormat(picture->bytes);
  if (picture->format.empty()) return nullptr;  // a damaged copy: fetch it again
  picture->url = url;
  picture->file = file;
  return picture;
}

// On a memory or disk hit, onReady runs before Load returns, so the caller does not have its
// ticket yet. Otherwise it runs later, from Finished.
ImageLoader::Ticket ImageLoader::Load(const std::string& url, Ready onReady) {
  Ticket ticket = nextTicket_++;
  if (auto it = memory_.find(url); it != memory_.end()) {
    if (onReady) onReady(it->second);
    return ticket;
  }
  if (auto picture = FromDisk(url)) {
    memory_[url] = picture;
    if (onReady) onReady(picture);
    return ticket;
  }
  // Only the first request for a URL creates the entry and sends; a second one before the answer
  // just adds its waiter.
  auto [it, fresh] = downloads_.try_emplace(url);
  it->second.waiters.emplace_back(ticket, std::move(onReady));
  if (fresh) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs_;
    it->second.id = http_.Send(std::move(request),
                               [this, url](HttpResponse response) { Finished(url, std::move(response)); });
  }
  return ticket;
}

// Drops the waiter but lets the download go on, so its picture can still reach the cache.
void ImageLoader::Cancel(Ticket ticket) {
  for (auto& [url, download] : downloads_) {
    std::erase_if(download.waiters, [ticket](const auto& w) { return w.first == ticket; });
  }
}

bool ImageLoader::Waiting(Ticket ticket) const {
  for (const auto& [url, download] : downloads_) {
    for (const auto& waiter : download.waiters) {
      if (waiter.first == ticket) return true;
    }
  }
  return false;
}

void ImageLoader::Finished(const std::string& url, HttpResponse response) {
  // Taken out of the table before any waiter runs, so a waiter may call Load without disturbing
  // the list being walked. On the failure paths below, the waiters are dropped without a call.
  auto node = downloads_.extract(url);
  if (node.empty()) return;
  Download download = std::move(node.mapped());

  if (response.networkError || response.httpError) {
    engine::LogWarning("Image not loaded: " + url + " (" + std::to_string(response.status) + " " +
                       response.error + ")");
    return;
  }
  std::string format = SniffPictureFormat(response.body);
  if (format.empty()) {
    engine::LogWarning("Image not loaded: " + url + " is not a picture (" +
                       std::to_string(response.body.size()) + " bytes)");
    return;
  }
  auto picture = std::make_shared<DownloadedPicture>();
  picture->url = url;
  picture->format = std::move(format);
  picture->bytes = std::move(response.body);
  picture->file = CachePath(url);

  // Written beside its final name and renamed, so an interrupted write never leaves a
  // half picture in the cache.
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  std::filesystem::path temporary = picture->file;
  // The process id keeps two processes sharing the folder from writing the same temporary file.
  temporary += ".part" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(picture->bytes.data(), static_cast<std::streamsize>(picture->bytes.size()));
    // Closed before the check so that a failure while flushing the last bytes is noticed too, and
    // before the rename.
    out.close();
    if (!out) ec = std::make_error_code(std::errc::io_error);
  }
  if (!ec) std::filesystem::rename(temporary, picture->file, ec);
  if (ec) {
    // Targets show pictures from their file: one that could not be kept would show nothing
    // in place of what the target had, so the targets are left alone and a later ask
    // downloads it again.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    engine::LogWarning("Image not loaded: " + url + " could not be kept on disk (" + ec.message() + ")");
    return;
  }

  // Stored before the callbacks, so a waiter that loads the same URL again is answered from
  // memory. All waiters share one picture object.
  memory_[url] = picture;
  for (auto& [ticket, ready] : download.waiters) {
    if (ready) ready(picture);
  }
}

}  // namespace Zekora::Platform
