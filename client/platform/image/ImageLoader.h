#pragma once
// Pictures from the network: each address is downloaded once, kept in memory and in a disk
// cache under the data folder (file name: SHA-256 of the address in hex), and handed to
// every target that asked for it. Several targets asking for one address while it is on
// its way share the one download. A failed download, or one that is not a picture, leaves
// the targets as they were and is logged.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/platform/http/HttpClient.h"

namespace Zekora::Platform {

struct DownloadedPicture {
  std::string url;
  std::string format;  // "png", "jpeg", "gif", "webp", "bmp" or "svg"
  std::string bytes;
  std::filesystem::path file;  // its copy in the disk cache
};

// The picture format of some bytes, or empty text when they are no picture we can show.
std::string SniffPictureFormat(std::string_view bytes);
// Lower-case hex SHA-256 of a text.
std::string Sha256Hex(std::string_view text);

class ImageLoader {
 public:
  using Ready = std::function<void(std::shared_ptr<const DownloadedPicture>)>;
  using Ticket = std::uint64_t;

  ImageLoader(HttpClient& http, std::filesystem::path cacheFolder, long timeoutMs = 30000);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // onReady runs once with the picture: at once when it is in memory or on disk, else from
  // the HTTP client's Poll when the download arrives. It never runs for a failure.
  Ticket Load(const std::string& url, Ready onReady);
  // Forgets a waiting target (it went away); the download itself goes on for the cache.
  void Cancel(Ticket ticket);
  // True while `ticket` waits for its download (false once served, failed or cancelled).
  bool Waiting(Ticket ticket) const;

  std::filesystem::path CachePath(const std::string& url) const;
  HttpClient& client() const { return http_; }
  std::size_t downloadsInFlight() const { return downloads_.size(); }

 private:
  struct Download {
    HttpClient::Id id = 0;
    std::vector<std::pair<Ticket, Ready>> waiters;
  };
  std::shared_ptr<const DownloadedPicture> FromDisk(const std::string& url);
  void Finished(const std::string& url, HttpResponse response);

  HttpClient& http_;
  std::filesystem::path folder_;
  long timeoutMs_;
  Ticket nextTicket_ = 1;
  std::unordered_map<std::string, std::shared_ptr<const DownloadedPicture>> memory_;
  std::map<std::string, Download> downloads_;
};

}  // namespace Zekora::Platform
