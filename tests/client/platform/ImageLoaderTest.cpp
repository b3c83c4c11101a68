/*
 * Checks where ImageLoader takes a picture from (memory, disk or network) and what it does with
 * replies that are no pictures. The fixture gives each test an emptied cache folder and a server
 * offering a PNG, an SVG, an HTML page and a 404. A load that needs the network is finished by
 * pumping the shared client until no download is in flight; the test then looks at the callbacks,
 * the server's request count and the cache folder. The last two tests cover format sniffing and
 * the hash that names cache files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TestServer.h"
#include "client/platform/image/ImageLoader.h"
#include "engine/core/log.h"

using namespace Zekora::Platform;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The smallest PNG header a decoder needs to see: signature and IHDR of a 1x1 picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
// An XML declaration and a comment stand before the svg element, so the sniffer has to get past
// both.
const std::string kSvg =
    R"(<?xml version="1.0"?><!-- avatar --><svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("norvane-images-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    server.server().Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPng, "image/png");
    });
    server.server().Get("/art.svg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kSvg, "image/svg+xml");
    });
    // Answers 200 with HTML, so the status alone does not show that this is no picture.
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>captive portal</body></html>", "text/html");
    });
    server.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not found", "text/plain");
    });
    server.Start();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Waits for the downloads and not for a callback, so it also ends for a failed download or a
  // load without a callback.
  bool Pump(ImageLoader& loader) {
    return testing_support::PumpUntil(http, [&] { return loader.downloadsInFlight() == 0; });
  }

  fs::path folder;
  testing_support::TestServer server;
  // Each loader is a local of its test, so this client outlives it.
  HttpClient http;
};

TEST_F(ImageLoaderTest, TargetsAskingForOneAddressShareOneDownload) {
  ImageLoader loader(http, folder);
  // Sized up front: the callbacks hold references to the elements, which a growing vector would
  // leave dangling.
  std::vector<std::shared_ptr<const DownloadedPicture>> got(3);
  for (auto& slot : got) loader.Load(server.url() + "/pic.png", [&slot](auto p) { slot = p; });
  EXPECT_EQ(loader.downloadsInFlight(), 1u);
  ASSERT_TRUE(Pump(loader));
  EXPECT_EQ(server.count("/pic.png"), 1u);
  for (auto& p : got) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bytes, kPng);
    EXPECT_EQ(p->format, "png");
  }
  // Once in memory a further target gets it at once, without asking the server.
  bool now = false;
  loader.Load(server.url() + "/pic.png", [&](auto) { now = true; });
  // Checked without pumping, so the callback must have run inside Load.
  EXPECT_TRUE(now);
  EXPECT_EQ(server.count("/pic.png"), 1u);
}

TEST_F(ImageLoaderTest, TheDiskCacheServesALaterRunWithoutTheNetwork) {
  const std::string url = server.url() + "/art.svg";
  {
    // The inner scope ends this loader and its pictures in memory, which leaves just the disk copy
    // for the second one.
    ImageLoader first(http, folder);
    // No callback: the picture is still fetched and cached.
    first.Load(url, nullptr);
    ASSERT_TRUE(Pump(first));
  }
  ASSERT_TRUE(fs::exists(folder / Sha256Hex(url)));
  EXPECT_EQ(fs::file_size(folder / Sha256Hex(url)), kSvg.size());
  // From here on a download could not succeed, so what the second loader delivers comes from the
  // folder.
  server.Stop();

  ImageLoader second(http, folder);
  std::shared_ptr<const DownloadedPicture> got;
  second.Load(url, [&](auto p) { got = p; });
  ASSERT_NE(got, nullptr);  // at once, from disk
  EXPECT_EQ(got->format, "svg");
  EXPECT_EQ(got->bytes, kSvg);
  EXPECT_EQ(second.downloadsInFlight(), 0u);
  EXPECT_EQ(server.count("/art.svg"), 1u);
}

TEST_F(ImageLoaderTest, AFailedOrNonPictureDownloadLeavesTheTargetAsItWas) {
  // A file where the cache folder should be: the picture arrives but cannot be kept.
  const fs::path blocked = folder / "blocked";
  struct Case {
    const char* path;
    fs::path cache;
  };
  // In the third case the cache path leads through a regular file, so its folder cannot be
  // created. The picture itself is good, yet failing to store it counts as a failed load.
  const std::vector<Case> cases = {{"/page", folder}, {"/gone", folder}, {"/pic.png", blocked / "images"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fs::create_directories(folder);
    std::ofstream(blocked) << "not a folder";
    ImageLoader loader(http, c.cache);
    engine::LogCapture log;
    int calls = 0;
    const std::string url = server.url() + c.path;
    loader.Load(url, [&](auto) { ++calls; });
    ASSERT_TRUE(Pump(loader));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains("Image not loaded: " + url));
    EXPECT_FALSE(fs::exists(loader.CachePath(url)));
    // Nothing was kept in memory either: the next ask downloads it again.
    const std::size_t before = server.count(c.path);
    loader.Load(url, [&](auto) { ++calls; });
    // A copy kept in memory, or a remembered failure, would leave this at 0.
    EXPECT_EQ(loader.downloadsInFlight(), 1u);
    ASSERT_TRUE(Pump(loader));
    EXPECT_EQ(server.count(c.path), before + 1);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(ImageLoaderTest, ADamagedCacheFileIsFetchedAgain) {
  const std::string url = server.url() + "/pic.png";
  ImageLoader loader(http, folder);
  fs::create_directories(folder);
  // The file has the right name but is too short to be recognised as a PNG, so its mere presence
  // must not count as a hit.
  std::ofstream(loader.CachePath(url), std::ios::binary) << "\x89PN";  // cut off
  std::shared_ptr<const DownloadedPicture> got;
  loader.Load(url, [&](auto p) { got = p; });
  ASSERT_TRUE(Pump(loader));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(server.count("/pic.png"), 1u);
  // The full 29 bytes show that the damaged file was replaced and not just passed over.
  EXPECT_EQ(fs::file_size(loader.CachePath(url)), kPng.size());
}

TEST_F(ImageLoaderTest, ACancelledTargetIsNotCalledButTheOthersAre) {
  ImageLoader loader(http, folder);
  int cancelled = 0, kept = 0;
  // Both loads share one download; cancelling this ticket takes away its own callback but not the
  // transfer the other is waiting for.
  auto ticket = loader.Load(server.url() + "/pic.png", [&](auto) { ++cancelled; });
  loader.Load(server.url() + "/pic.png", [&](auto) { ++kept; });
  loader.Cancel(ticket);
  ASSERT_TRUE(Pump(loader));
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(kept, 1);
}

TEST(PictureFormatTest, KnowsPicturesFromOtherBytes) {
  struct Case {
    std::string bytes;
    std::string format;
  };
  // The PNG cut to 20 bytes ends after the width (8 signature, 8 length and type, 4 width) and is
  // refused. The s suffix keeps the zero bytes at which a plain C string would end. An svg tag
  // counts after a byte order mark and blanks, but not as the start of a longer name or inside
  // another root element.
  for (const Case& c :
       {Case{kPng, "png"}, Case{kPng.substr(0, 20), ""}, Case{"\xFF\xD8\xFF\xE0rest", "jpeg"},
        Case{"GIF89a\x01\0\x01\0"s, "gif"}, Case{"RIFF\0\0\0\0WEBPVP8 "s, "webp"}, Case{kSvg, "svg"},
        Case{"\xEF\xBB\xBF  <svg width='1'></svg>", "svg"}, Case{"<svgfoo/>", ""},
        Case{"<html><svg></svg></html>", ""}, Case{"{\"status\":\"error\"}", ""}, Case{"", ""}}) {
    EXPECT_EQ(SniffPictureFormat(c.bytes), c.format) << c.bytes;
  }
}

TEST(PictureFormatTest, CacheNamesAreTheSha256OfTheAddress) {
  // Known digests pin the hash and its lower-case hex form; if either changed, files cached by
  // earlier runs would no longer be found.
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
