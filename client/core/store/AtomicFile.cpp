/*
 * Saves a file through a temporary sibling and reads one back in chunks. Both directions report
 * failure as false plus a text built from errno. Write, flush, close and rename must stay in that
 * order: renaming before the flush could leave an empty or partial file under the real name after
 * a power loss.
 */
#include "client/core/store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Zekora::Store {
namespace {

// Reads errno, so call it before the close and unlink of a failure path, which may change it.
std::string Describe(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// "a/b.xml" gives "a", "/b.xml" gives "/" and "b.xml" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error) {
  const std::string folder = FolderOf(path);
  // One fixed temporary name: a save cut short by a crash leaves at most this one file, and the
  // next save truncates and reuses it, so leftovers never pile up.
  const std::string tmp = path + ".tmp";
  const int fd =
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    error = Describe("cannot create a temporary file beside", path);
    return false;
  }
  auto fail = [&](const char* what) {
    error = Describe(what, tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  };
  // The mode passed to open counts only when the file is created; a leftover temporary file keeps
  // its old mode until this call.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return fail("cannot restrict");
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    // A write may take fewer bytes than asked, so the loop goes on from the first unwritten one.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot flush");
  // A failed close does not go through fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    error = Describe("cannot close", tmp);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    error = Describe("cannot replace", path);
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    error = Describe("cannot open", path);
    return false;
  }
  // Cleared only once the file is open; a later read error leaves the part read so far.
  content.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Describe("cannot read", path);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace Zekora::Store
