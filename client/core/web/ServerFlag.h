#pragma once
// "--server URL" (or "--server=URL") on the command line points this run at another game
// server, a local one for play and tests.
#include <optional>
#include <string>

namespace Zekora::Web {

struct ServerFlag {
  std::optional<std::string> url;  // the address given, when the flag is present
  std::string error;               // why the flag was refused; empty when it was fine
};

// Finds the flag among the arguments. An address must start with "http://" or "https://"
// and name a host; the last flag given wins.
ServerFlag ParseServerFlag(int argc, const char* const* argv);

// Makes `url` the base address for the run when it is a usable address; false with the
// reason in `error` otherwise (nothing is changed then). For a caller that parsed the flag.
bool UseServerAddress(const std::string& url, std::string& error);

// Parses the flag and, when it holds an address, makes it the base address for the run.
// False with the reason in `error` when the flag is malformed (nothing is changed then).
bool ApplyServerFlag(int argc, const char* const* argv, std::string& error);

}  // namespace Zekora::Web
