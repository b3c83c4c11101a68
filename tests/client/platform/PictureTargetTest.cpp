/*
 * Checks ShowPicture, which puts a downloaded picture into an image component of the engine and
 * can fade it in. The fixture joins a loopback server, a client, a loader and a world. Tests
 * create targets, let the downloads finish under frames of zero length, then step the world by
 * real amounts to move a fade along. Besides the plain case they cover a failed download, a target
 * destroyed while waiting and a target given a second address.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "TestServer.h"
#include "client/platform/image/PictureTarget.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"

using namespace Zekora::Platform;
namespace fs = std::filesystem;

namespace {

// 8 bytes of signature, 8 of chunk length and type and 13 of IHDR data: the 29 bytes the loader
// needs to accept the reply as a picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);

class PictureTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder);
    server.server().Get("/avatar.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPng, "image/png");
    });
    server.server().Get("/other.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kPng, "image/png");
    });
    server.server().Get("/portal", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>sign in to the wifi</html>", "text/html");
    });
    server.Start();
  }
  void TearDown() override { fs::remove_all(folder); }

  // The alpha is 0.8 by default and not 1, so a fade that ended at full opacity instead of the
  // target's own value would be noticed. The world owns the node; the returned pointer is valid as
  // long as that node lives.
  engine::RawImage* MakeTarget(const std::string& name, float alpha = 0.8f) {
    engine::Node* node = world.CreateNode(name);
    auto* image = node->AddComponent<engine::RawImage>();
    image->file = "placeholder.png";
    image->color.a = alpha;
    return image;
  }

  // Frames of no time pass while the download is on its way, so a fade starts from 0. The
  // client is polled by the frame loop.
  bool WaitForDownloads() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader.downloadsInFlight() > 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      http.Wait(5);
      world.Step(0);
    }
    // One more frame of no time after the last download, so the world has had a turn before the
    // checks.
    world.Step(0);
    return true;
  }

  // The order of these members matters: the loader is built from the folder and the client, so
  // both come first, and the world comes last so that its nodes are destroyed while loader and
  // client still exist.
  fs::path folder = fs::temp_directory_path() / ("norvane-pictures-" + std::to_string(::getpid()));
  testing_support::TestServer server;
  HttpClient http;
  ImageLoader loader{http, folder};
  engine::World world;
};

TEST_F(PictureTargetTest, TheDownloadedPictureIsShownWithOrWithoutAFadeIn) {
  const std::string url = server.url() + "/avatar.png";
  engine::RawImage* plain = MakeTarget("plain");
  engine::RawImage* fading = MakeTarget("fading");
  ShowPicture(loader, plain, url);
  ShowPicture(loader, fading, url, 0.5f);
  EXPECT_EQ(plain->file, "placeholder.png") << "nothing changes before the picture is here";
  ASSERT_TRUE(WaitForDownloads());
  EXPECT_EQ(server.count("/avatar.png"), 1u);

  EXPECT_EQ(plain->file, loader.CachePath(url).string());
  EXPECT_FLOAT_EQ(plain->color.a, 0.8f);
  EXPECT_EQ(fading->file, loader.CachePath(url).string());
  // Still 0, because just frames of zero length have passed since the fade began.
  EXPECT_FLOAT_EQ(fading->color.a, 0.0f);
  // Half of the 0.5 second fade; a straight line would be at 0.4 here. The wide bounds accept
  // other curves but not a fade that has not started or is already over.
  world.Step(0.25f);
  EXPECT_GT(fading->color.a, 0.05f);
  EXPECT_LT(fading->color.a, 0.75f);
  // 0.25 and 0.3 make 0.55 seconds, past the end of the fade.
  world.Step(0.3f);
  EXPECT_FLOAT_EQ(fading->color.a, 0.8f) << "the fade ends at the target's own alpha";

  // A picture already here is shown at once, without another download.
  engine::RawImage* later = MakeTarget("later");
  ShowPicture(loader, later, url);
  // Checked without a frame in between, so ShowPicture itself must have set the file.
  EXPECT_EQ(later->file, loader.CachePath(url).string());
  EXPECT_EQ(server.count("/avatar.png"), 1u);
}

TEST_F(PictureTargetTest, AFailedDownloadLeavesTheTargetAsItWas) {
  // The first path answers 200 with HTML, the second has no handler and gets the server's 404.
  for (const std::string path : {"/portal", "/missing"}) {
    SCOPED_TRACE(path);
    engine::LogCapture log;
    engine::RawImage* target = MakeTarget("target" + path);
    ShowPicture(loader, target, server.url() + path, 0.5f);
    ASSERT_TRUE(WaitForDownloads());
    world.Step(1.0f);
    EXPECT_EQ(target->file, "placeholder.png");
    // The fade that was asked for must not leave a target without a new picture transparent.
    EXPECT_FLOAT_EQ(target->color.a, 0.8f);
    EXPECT_TRUE(log.Contains("Image not loaded: " + server.url() + path));
  }
}

TEST_F(PictureTargetTest, ATargetDestroyedWhileWaitingIsLeftAloneAndTheOthersAreServed) {
  const std::string url = server.url() + "/avatar.png";
  engine::RawImage* gone = MakeTarget("gone");
  engine::RawImage* kept = MakeTarget("kept");
  ShowPicture(loader, gone, url, 0.5f);
  ShowPicture(loader, kept, url, 0.5f);
  // The node goes while its request is with the loader. The other target shares the same download,
  // which must therefore go on.
  world.Destroy(gone->node());
  world.Step(0);
  ASSERT_TRUE(WaitForDownloads());
  world.Step(1.0f);
  EXPECT_EQ(kept->file, loader.CachePath(url).string());
  EXPECT_FLOAT_EQ(kept->color.a, 0.8f);
}

// A target given another address before the first picture arrived (a recycled list cell)
// ends with the picture it was given last, whichever arrives first.
TEST_F(PictureTargetTest, TheLastAddressGivenToATargetWins) {
  const std::string first = server.url() + "/avatar.png";
  const std::string last = server.url() + "/other.png";
  struct Case {
    const char* name;
    bool lastAlreadyHere;
  };
  // With the last picture in memory, it is shown at once and the first arrives afterwards and must
  // not replace it. With both on their way, the order of arrival is open.
  for (const Case c : {Case{"the last one already in memory", true}, Case{"both on their way", false}}) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so that pictures stored by the first case are not found on disk by
    // the second.
    ImageLoader fresh{http, folder / c.name};
    if (c.lastAlreadyHere) {
      fresh.Load(last, nullptr);
      ASSERT_TRUE(testing_support::PumpUntil(http, [&] { return fresh.downloadsInFlight() == 0; }));
    }
    engine::RawImage* cell = MakeTarget(std::string("cell ") + c.name);
    ShowPicture(fresh, cell, first);
    ShowPicture(fresh, cell, last);
    // Steps frames here because WaitForDownloads watches the fixture's own loader, not this one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fresh.downloadsInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
      http.Wait(5);
      world.Step(0);
    }
    world.Step(0);
    EXPECT_EQ(cell->file, fresh.CachePath(last).string());
    // The cell is free for a new address afterwards.
    ShowPicture(fresh, cell, first);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fresh.downloadsInFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
      http.Wait(5);
      world.Step(0);
    }
    world.Step(0);
    // The address passed over before is accepted now: what counts is the latest request, not which
    // addresses the target has seen.
    EXPECT_EQ(cell->file, fresh.CachePath(first).string());
  }
}

}  // namespace
