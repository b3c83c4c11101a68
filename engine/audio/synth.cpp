/*
 * Renders a JSON sound recipe to 16-bit samples and wraps samples as a WAV file. Synthesize checks
 * the whole note list first, noting where the last note ends, and only then allocates a buffer for
 * one pass. Notes are summed there as doubles; master volume, clipping and repeats are applied at
 * the end. Noise starts from a fixed seed, so a recipe renders the same way on each call.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

namespace engine::media {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr double kMaxSeconds = 120;

// A missing key succeeds with the default. A wrong type or a non-finite value fails, with `where`
// naming the note in the message.
bool Number(const nlohmann::json& j, const char* key, double def, double& out, std::string& error,
            const std::string& where) {
  if (!j.contains(key)) {
    out = def;
    return true;
  }
  if (!j[key].is_number()) {
    error = where + "\"" + key + "\" must be a number";
    return false;
  }
  out = j[key].get<double>();
  if (!std::isfinite(out)) {
    error = where + "\"" + key + "\" must be finite";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::int16_t> Synthesize(const nlohmann::json& recipe, std::string& error, int rate) {
  error.clear();
  if (!recipe.is_object() || !recipe.contains("notes") || !recipe["notes"].is_array() ||
      recipe["notes"].empty()) {
    error = "a sound recipe needs a non-empty \"notes\" list";
    return {};
  }
  double master = 1, repeat = 1;
  if (!Number(recipe, "volume", 1, master, error, "") || !Number(recipe, "repeat", 1, repeat, error, ""))
    return {};
  if (repeat < 1 || repeat > 64) {
    error = "\"repeat\" must be between 1 and 64";
    return {};
  }
  struct Note {
    int wave;
    double from, to, start, length, attack, release, volume;
  };
  std::vector<Note> notes;
  double end = 0;
  const auto& list = recipe["notes"];
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& n = list[i];
    std::string where = "note " + std::to_string(i) + ": ";
    if (!n.is_object()) {
      error = where + "must be an object";
      return {};
    }
    // The position in this table is the number the rendering switch uses, so the two must change
    // together.
    static const char* waves[] = {"sine", "square", "triangle", "saw", "noise"};
    std::string wave = n.value("wave", std::string("sine"));
    int w = -1;
    for (int k = 0; k < 5; ++k)
      if (wave == waves[k]) w = k;
    if (w < 0) {
      error = where + "unknown wave \"" + wave + "\"";
      return {};
    }
    Note note{w, 0, 0, 0, 0, 0, 0, 0};
    if (!Number(n, "from", 440, note.from, error, where) ||
        !Number(n, "to", note.from, note.to, error, where) ||
        !Number(n, "start", 0, note.start, error, where) ||
        !Number(n, "length", 0.1, note.length, error, where) ||
        !Number(n, "attack", 0.005, note.attack, error, where) ||
        !Number(n, "release", 0.05, note.release, error, where) ||
        !Number(n, "volume", 1, note.volume, error, where))
      return {};
    // Pitches must be positive for the ratio taken in the glide, and length is a divisor there.
    // The end limit also bounds memory: 120 s at 44100 Hz is 5,292,000 samples per pass.
    if (note.length <= 0 || note.start < 0 || note.from <= 0 || note.to <= 0 ||
        note.start + note.length > kMaxSeconds) {
      error = where + "needs a positive pitch and length and must end within " +
              std::to_string(int(kMaxSeconds)) + " s";
      return {};
    }
    end = std::max(end, note.start + note.length);
    notes.push_back(note);
  }
  size_t once = size_t(std::ceil(end * rate));
  std::vector<double> mix(once, 0.0);
  std::mt19937 noise(12345);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const auto& n : notes) {
    size_t first = size_t(n.start * rate), count = size_t(n.length * rate);
    double phase = 0;
    // The second condition guards against start and length rounding to a sample past the buffer's
    // end.
    for (size_t k = 0; k < count && first + k < once; ++k) {
      double t = double(k) / rate, u = t / n.length;
      // The pitch glides exponentially, as the ear hears a sweep evenly.
      double f = n.from * std::pow(n.to / n.from, u);
      // Phase is accumulated in cycles because the pitch changes during the note; only the
      // fraction is kept, so each wave reads a value from 0 up to 1. Halfway from 880 to 1320 Hz,
      // f is about 1078, not the arithmetic middle of 1100.
      phase += f / rate;
      phase -= std::floor(phase);
      double s = 0;
      switch (n.wave) {
        case 0:
          s = std::sin(kTau * phase);
          break;
        case 1:
          s = phase < 0.5 ? 0.6 : -0.6;
          break;
        case 2:
          // Phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1, then it climbs back.
          s = 4 * std::abs(phase - 0.5) - 1;
          break;
        case 3:
          s = (2 * phase - 1) * 0.7;
          break;
        case 4:
          s = unit(noise) * 0.7;
          break;
      }
      // Attack and release may overlap in a short note; the lower of the two wins. With length 0.1
      // and release 0.05, the level at 0.075 s is 0.5. A zero attack or release skips its
      // division.
      double env = 1;
      if (n.attack > 0 && t < n.attack) env = t / n.attack;
      double left = n.length - t;
      if (n.release > 0 && left < n.release) env = std::min(env, left / n.release);
      mix[first + k] += s * env * n.volume;
    }
  }
  std::vector<std::int16_t> out;
  out.reserve(once * size_t(repeat));
  // A fractional repeat is cut down, so 2.5 plays two passes. Overlapping notes can sum beyond 1,
  // and clamping makes 1.5 come out as 32767 instead of overflowing the sample.
  for (int r = 0; r < int(repeat); ++r)
    for (double v : mix) out.push_back(std::int16_t(std::lround(std::clamp(v * master, -1.0, 1.0) * 32767)));
  return out;
}

std::vector<std::uint8_t> ToWav(const std::vector<std::int16_t>& samples, int rate) {
  const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
  std::vector<std::uint8_t> w(44 + size_t(bytes));
  size_t at = 0;
  // Writes the low byte first, as WAV requires, whatever the host's byte order.
  auto put = [&](std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) w[at++] = std::uint8_t(v >> (8 * i));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) w[at++] = std::uint8_t(t[i]);
  };
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 is 36.
  put(36 + bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(std::uint32_t(rate), 4);
  // Bytes per second, at two bytes for each mono sample; the next field is the size of one such
  // frame.
  put(std::uint32_t(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(bytes, 4);
  for (std::int16_t s : samples) put(std::uint16_t(s), 2);
  return w;
}

}  // namespace engine::media
