/*
 * Reads the game server's address from the command line and hands a usable one to WebService. Both
 * entry points that change the address run CheckAddress first, so a refused address leaves the
 * base address as it was.
 */
#include "client/core/web/ServerFlag.h"

#include <string_view>

#include "client/core/web/WebService.h"

namespace Zekora::Web {

namespace {

std::string CheckAddress(const std::string& url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.rfind(scheme, 0) != 0) continue;
    std::string_view rest = std::string_view(url).substr(scheme.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == ':') return "--server needs a host: " + url;
    if (rest.find_first_of(" \t\r\n?#") != std::string_view::npos)
      return "--server takes a bare address: " + url;
    return {};
  }
  return "--server needs an http:// or https:// address: " + url;
}

}  // namespace

ServerFlag ParseServerFlag(int argc, const char* const* argv) {
  ServerFlag flag;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] != nullptr ? argv[i] : "";
    std::string value;
    if (arg == "--server") {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        flag.error = "--server needs an address";
        // An earlier good flag is dropped too, so a result never holds both an address and an
        // error.
        flag.url.reset();
        return flag;
      }
      // Steps over the value as well, so the address is not looked at again as an argument of its
      // own.
      value = argv[++i];
    } else if (arg.rfind("--server=", 0) == 0) {
      value = std::string(arg.substr(9));
    } else {
      continue;
    }
    if (std::string error = CheckAddress(value); !error.empty()) {
      flag.error = std::move(error);
      flag.url.reset();
      return flag;
    }
    flag.url = std::move(value);
  }
  return flag;
}

bool UseServerAddress(const std::string& url, std::string& error) {
  if (std::string problem = CheckAddress(url); !problem.empty()) {
    error = std::move(problem);
    return false;
  }
  WebService::SetServerForRun(url);
  return true;
}

bool ApplyServerFlag(int argc, const char* const* argv, std::string& error) {
  ServerFlag flag = ParseServerFlag(argc, argv);
  if (!flag.error.empty()) {
    error = flag.error;
    return false;
  }
  if (flag.url) WebService::SetServerForRun(*flag.url);
  return true;
}

}  // namespace Zekora::Web
