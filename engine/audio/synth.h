#pragma once
// The game's sounds are made here from short recipes (assets/Sounds/<name>.json)
// instead of recorded files: a list of notes, each a wave sweeping from one pitch to
// another with an attack and a release, mixed into 16-bit mono samples.
//
//   {"volume": 0.8, "notes": [
//     {"wave": "sine", "from": 880, "to": 1320, "start": 0, "length": 0.12,
//      "attack": 0.005, "release": 0.08, "volume": 1}]}
//
// Waves: sine, square, triangle, saw, noise. "repeat": N plays the notes N times
// back to back (music loops).
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine::media {

inline constexpr int kSynthRate = 44100;

// Empty with the reason in `error` when the recipe is malformed.
std::vector<std::int16_t> Synthesize(const nlohmann::json& recipe, std::string& error, int rate = kSynthRate);
// A complete WAV file (PCM, mono) holding the samples.
std::vector<std::uint8_t> ToWav(const std::vector<std::int16_t>& samples, int rate = kSynthRate);

}  // namespace engine::media
