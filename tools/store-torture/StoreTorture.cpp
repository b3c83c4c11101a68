#include "tools/store-torture/StoreTorture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "client/core/models/Models.h"
#include "client/core/store/AtomicFile.h"
#include "tools/store-torture/LargeState.h"

namespace Zekora::Tools {
namespace {

using Models::GameData;
namespace fs = std::filesystem;

GameData BaseState() {
  GameData d = Models::Samples::LargeState();
  // A fixed moment: a fresh state stamps "now" here, which would make every state unique.
  d.localData.nextTimeToSeeVideoAd = Serial::DateTime::FromCivil(2026, 3, 21, 8, 30, 0, 1234567);
  return d;
}

// The fields a save changes; every one is a function of the generation alone, so a state
// loaded from disk can be matched against exactly one expected text.
void Mutate(GameData& d, std::int64_t generation) {
  const int g = static_cast<int>(generation);
  d.localData.numberOfPlayedGames = g;
  d.user.coin = g * 3 + 1;
  for (std::size_t i = 0; i < d.GameList.size(); ++i)
    d.GameList[i].front().firstPlayerScore = g + static_cast<int>(i);
  for (std::size_t i = 0; i < d.AvatarObj.size(); ++i) d.AvatarObj[i].back().Price = g + static_cast<int>(i);
  // Grows and shrinks the file, so a cut-off or stale tail shows.
  d.gameRules.front() = std::string(static_cast<std::size_t>((g * 7919) % 6000), 'x');
}

enum : char { kBegin = 'B', kDone = 'D', kLoaded = 'L', kBadStart = 'X' };

void Report(int fd, char kind, std::int64_t generation) {
  char record[9];
  record[0] = kind;
  std::memcpy(record + 1, &generation, sizeof generation);
  // A pipe write this small is atomic; the parent reads whole records.
  if (::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) ::_exit(3);
}

// The child: loads the store, then changes and saves it until it is killed.
[[noreturn]] void SaveForever(int fd) {
  GameData data;
  std::string error;
  if (!GameData::Load(data, error)) {
    Report(fd, kBadStart, 0);
    ::_exit(2);
  }
  std::int64_t generation = data.localData.numberOfPlayedGames;
  Report(fd, kLoaded, generation);
  for (;;) {
    ++generation;
    Mutate(data, generation);
    Report(fd, kBegin, generation);
    if (!data.Save(&error)) ::_exit(4);
    Report(fd, kDone, generation);
  }
}

int LeftoverFiles(const std::string& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "data.xml") ++n;
  return n;
}

}  // namespace

GameData TortureState(std::int64_t generation) {
  GameData d = BaseState();
  Mutate(d, generation);
  return d;
}

StoreTortureResult RunStoreTorture(const StoreTortureOptions& options) {
  StoreTortureResult result;
  auto fault = [&](const std::string& what) {
    if (result.firstFault.empty()) result.firstFault = what;
    if (options.verbose) std::fprintf(stderr, "store-torture: %s\n", what.c_str());
  };

  std::string folder = options.folder;
  bool removeFolder = false;
  if (folder.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "norvane-store-torture-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
      fault("cannot make a temporary folder");
      return result;
    }
    folder = tmpl;
    removeFolder = true;
  }
  GameData::path = folder + "/data.xml";

  std::uint64_t seed = options.seed;
  if (seed == 0)
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 random(seed);

  std::string error;
  std::int64_t onDisk = 0;
  if (!TortureState(onDisk).Save(&error)) {
    fault("first save failed: " + error);
    return result;
  }
  // How long the child's load and first two saves take here, so the kills fall anywhere from
  // its start to the middle of its third save.
  GameData probe;
  GameData::Load(probe, error);
  const auto t0 = std::chrono::steady_clock::now();
  GameData::Load(probe, error);
  probe.Save(&error);
  probe.Save(&error);
  const auto cycle =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  std::uniform_int_distribution<long long> delay(0, std::max<long long>(200, cycle * 5 / 4));

  for (int k = 0; k < options.kills; ++k) {
    int fds[2];
    if (::pipe(fds) != 0) {
      fault("cannot make a pipe");
      break;
    }
    const pid_t child = ::fork();
    if (child < 0) {
      fault("cannot fork");
      ::close(fds[0]);
      ::close(fds[1]);
      break;
    }
    if (child == 0) {
      ::close(fds[0]);
      SaveForever(fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++result.kills;

    // What the child managed to say before it died.
    char lastKind = 0;
    std::int64_t lastGeneration = -1;
    char record[9];
    std::size_t have = 0;
    for (;;) {
      const ssize_t n = ::read(fds[0], record + have, sizeof record - have);
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
      if (have < sizeof record) continue;
      have = 0;
      lastKind = record[0];
      std::memcpy(&lastGeneration, record + 1, sizeof lastGeneration);
      if (lastKind == kDone) ++result.savesCompleted;
      if (lastKind == kBadStart) fault("kill " + std::to_string(k) + ": the child could not load the store");
    }
    ::close(fds[0]);
    if (WIFEXITED(status)) fault("kill " + std::to_string(k) + ": the child stopped by itself");

    // The state before the running save, or after it; nothing else.
    std::int64_t before = onDisk, after = onDisk;
    if (lastKind == kBegin) {
      ++result.duringSave;
      before = lastGeneration - 1;
      after = lastGeneration;
    } else if (lastKind == kDone) {
      before = after = lastGeneration;
    }

    result.maxLeftoverFiles = std::max(result.maxLeftoverFiles, LeftoverFiles(folder));
    std::string text;
    GameData loaded;
    if (!Store::ReadWholeFile(GameData::path, text, error) || !GameData::LoadFromText(text, loaded, error)) {
      ++result.damaged;
      fault("kill " + std::to_string(k) + ": data.xml does not load: " + error);
      // Start the next round from a whole store again.
      TortureState(onDisk).Save(&error);
      continue;
    }
    const std::int64_t generation = loaded.localData.numberOfPlayedGames;
    if (generation != before && generation != after) {
      ++result.wrongGeneration;
      fault("kill " + std::to_string(k) + ": data.xml holds state " + std::to_string(generation) +
            ", expected " + std::to_string(before) + " or " + std::to_string(after));
    } else if (text != TortureState(generation).ToXmlText()) {
      ++result.damaged;
      fault("kill " + std::to_string(k) + ": data.xml of state " + std::to_string(generation) +
            " differs from what was saved");
    } else if (generation == after && after != before) {
      ++result.tookNew;
    } else {
      ++result.keptOld;
    }
    onDisk = generation;
  }

  // One more clean save: what an interrupted save left must not outlive it.
  if (!TortureState(onDisk + 1).Save(&error)) fault("the last clean save failed: " + error);
  result.leftoverAtEnd = LeftoverFiles(folder);
  if (removeFolder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  if (options.verbose)
    std::fprintf(stderr, "store-torture: seed %llu\n", static_cast<unsigned long long>(seed));
  return result;
}

}  // namespace Zekora::Tools
