// Synthesised clips and the SDL_mixer device (on SDL's dummy sound driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/audio/mixer_audio_device.h"
#include "engine/audio/synth.h"
#include "engine/core/assets.h"

namespace engine::media {
namespace {

TEST(SynthTest, ASineNoteHasItsPitchLengthAndVolume) {
  std::string error;
  auto s = Synthesize(nlohmann::json::parse(R"({"volume": 0.5, "notes": [
      {"wave": "sine", "from": 441, "length": 1, "attack": 0, "release": 0}]})"),
                      error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(s.size(), size_t(kSynthRate));
  int crossings = 0, peak = 0;
  // A sine changes sign twice a period, so 441 Hz for one second gives about 882 changes; the
  // slack of 3 covers the ends. Attack and release are 0, so the peak is simply volume times full
  // scale, 0.5 * 32767.
  for (size_t i = 1; i < s.size(); ++i) {
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    peak = std::max(peak, std::abs(int(s[i])));
  }
  EXPECT_NEAR(crossings, 882, 3);
  EXPECT_NEAR(peak, 16384, 200);
  // A second note later makes the clip longer; "repeat" plays it again.
  auto two = Synthesize(nlohmann::json::parse(R"({"repeat": 2, "notes": [
      {"from": 300, "length": 0.1}, {"wave": "noise", "start": 0.15, "length": 0.05}]})"),
                        error);
  ASSERT_EQ(error, "");
  // The second note ends at 0.15 + 0.05 = 0.2 s, which sets the length of one pass; two passes
  // make 0.4 s.
  EXPECT_EQ(two.size(), size_t(2 * 0.2 * kSynthRate));
  // Louder than full scale is clipped, not wrapped around.
  auto loud = Synthesize(
      nlohmann::json::parse(R"({"volume": 4, "notes": [{"wave": "square", "length": 0.05}]})"), error);
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
  // The lower limit mirrors the upper one, so it is -32767 and not the smallest 16-bit value.
  EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32767);
}

TEST(SynthTest, BrokenRecipesSayWhatIsWrong) {
  // The second field is a piece of text the message must contain. Notes are counted from 0, so a
  // bad second note is reported as "note 1".
  struct Case {
    const char* recipe;
    const char* says;
  } cases[] = {
      {R"({})", "notes"},
      {R"({"notes": []})", "notes"},
      {R"({"notes": [5]})", "note 0"},
      {R"({"notes": [{"wave": "kazoo"}]})", "kazoo"},
      {R"({"notes": [{"from": "high"}]})", "\"from\""},
      {R"({"notes": [{"length": 0.1}, {"length": -1}]})", "note 1"},
      {R"({"notes": [{"start": 500, "length": 1}]})", "120"},
      {R"({"repeat": 1000, "notes": [{"length": 0.1}]})", "repeat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recipe);
    std::string error;
    // An empty result is how a refused recipe shows itself; the reason is in error.
    EXPECT_TRUE(Synthesize(nlohmann::json::parse(c.recipe), error).empty());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(SynthTest, WavFileHeaderDescribesTheSamples) {
  auto wav = ToWav({0, 1000, -1000}, 22050);
  // A header of 44 bytes, then three samples of two bytes each.
  ASSERT_EQ(wav.size(), 44u + 6);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  // The header stores numbers with the low byte first. The rate starts at byte 24; its highest
  // byte is left out because 22050 does not need it.
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 22050);
  EXPECT_EQ(wav[40], 6);
  // Samples start at byte 44, so the second one is at 46 and 47.
  EXPECT_EQ(int16_t(wav[46] | wav[47] << 8), 1000);
}

TEST(SynthTest, EveryShippedSoundIsMadeAndAudible) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(AssetRoot()) / "Sounds";
  int checked = 0;
  // Walks the folder instead of a fixed list, so a newly added recipe is checked too. Clips are
  // named without the extension: coin.json is loaded as "Sounds/coin".
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    std::string clip = "Sounds/" + entry.path().stem().string(), error;
    SCOPED_TRACE(clip);
    auto wav = MixerAudioDevice::LoadClip(clip, error);
    EXPECT_EQ(error, "");
    ASSERT_GT(wav.size(), 44u + 1000);
    int peak = 0;
    // Skips the 44-byte header and joins each pair of bytes into a signed sample; the cast to
    // int16_t restores the sign.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
      peak = std::max(peak, std::abs(int(int16_t(wav[i] | wav[i + 1] << 8))));
    EXPECT_GT(peak, 3000);
    ++checked;
  }
  // Without this an empty folder would pass, since the loop body would never run.
  EXPECT_GE(checked, 10);
  std::string error;
  EXPECT_TRUE(MixerAudioDevice::LoadClip("Sounds/no_such_clip", error).empty());
  EXPECT_NE(error.find("Sounds/no_such_clip"), std::string::npos) << error;
  // A path that climbs out of the assets gets a message of its own, unlike a name that simply does
  // not exist.
  EXPECT_TRUE(MixerAudioDevice::LoadClip("../etc/passwd", error).empty());
  EXPECT_NE(error.find("not a resource path"), std::string::npos) << error;
}

TEST(MixerAudioDeviceTest, ClosedDeviceIsSilentButRemembers) {
  MixerAudioDevice d;
  d.PlayMusic("Sounds/music_menu", true);
  d.PauseMusic();
  // Volumes are held to at most 1, so 3 is stored as 1.
  d.SetMusicVolume(3);
  d.PlayEffect("Sounds/coin", 1);
  EXPECT_EQ(d.music, "Sounds/music_menu");
  EXPECT_TRUE(d.musicPaused);
  EXPECT_FLOAT_EQ(d.musicVolume, 1);
  EXPECT_EQ(d.effectsPlayed, std::vector<std::string>{"Sounds/coin"});
  // The device notes what was requested even while closed, but nothing counts as playing.
  EXPECT_EQ(d.effectsPlaying(), 0);
  EXPECT_FALSE(d.musicPlaying());
}

TEST(MixerAudioDeviceTest, PlaysMusicAndEffectsOnASoundDevice) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The driver is chosen through the environment, so it has to be set before Open; the test then
  // needs no sound hardware.
  MixerAudioDevice d;
  std::string error;
  ASSERT_TRUE(d.Open(error)) << error;
  d.PlayMusic("Sounds/music_menu", true);
  EXPECT_TRUE(d.musicPlaying());
  d.PauseMusic();
  EXPECT_FALSE(d.musicPlaying());
  d.ResumeMusic();
  EXPECT_TRUE(d.musicPlaying());
  d.PlayEffect("Sounds/coin", 0.5f);
  d.PlayEffect("Sounds/click", 1);
  EXPECT_EQ(d.effectsPlaying(), 2);
  d.PlayEffect("Sounds/no_such_clip", 1);
  EXPECT_EQ(d.effectsPlaying(), 2) << "a missing clip plays nothing";
  d.StopMusic();
  EXPECT_FALSE(d.musicPlaying());
  // Stopping forgets the clip name, whereas pausing keeps it so that the music can resume.
  EXPECT_EQ(d.music, "");
  d.Close();
  EXPECT_FALSE(d.isOpen());
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace engine::media
