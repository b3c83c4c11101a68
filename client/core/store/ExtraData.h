#pragma once
// Marking one of the user's server-kept flags, resent until the server takes it.
#include <string>

#include "engine/sequence/sequence.h"

namespace engine {
class Node;
}

namespace Zekora::Store {

inline constexpr const char* kAddExtraDataPath = "/user_management/add_extra_data/";
// The pause before the first resend; each further failure doubles it up to the longest.
inline constexpr double kExtraDataFirstPause = 1.0;
inline constexpr double kExtraDataLongestPause = 60.0;

// Seconds to wait after the `failures`-th failed send (1, 2, 4, ... 60).
double ExtraDataPause(int failures);

// Sends key and value (POST for type "add", PUT otherwise) through the installed form sender;
// on an error it logs it, waits, and sends key with "true"/"add" again, until one is accepted.
// Run it on `owner`: it ends silently when the owner goes away.
engine::Sequence ExtraDataSequence(engine::Node* owner, std::string key, std::string value, std::string type);

}  // namespace Zekora::Store
