#pragma once
#include <string>
#include <string_view>

namespace Zekora::Store {

// Replaces `path` with `content` so that the file is either the old one or the new one, never a
// mix: the text goes to "`path`.tmp" in the same folder, is flushed to disk and renamed over
// `path`. The file is readable by its owner only (it holds the sign-in token). On failure the
// old file is untouched, no temporary file is left, and `error` says what failed.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error);

// Reads a whole file; false with `error` when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error);

}  // namespace Zekora::Store
