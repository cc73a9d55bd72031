// The single-instance lock: an advisory flock on a file in the save folder. A second process
// sees it held; the lock goes with the process, so a crashed instance never blocks the next.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/qv_settings.h"
#include "platform/qv_win_internal.h"

namespace {
// The descriptor is -1 while no lock is held; path and descriptor are set and cleared together.
int g_lockFd = -1;
std::string g_lockPath;
}  // namespace

void QVPlatformInstanceLockPath(LPCWSTR className, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  std::string name;
  for (const WCHAR* p = className; p && *p; ++p) {
    // Replacing everything but ASCII letters and digits keeps separators out of the file name:
    // "My/App" gives "My_App.lock".
    WCHAR c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += ok ? (char)c : '_';
  }
  // A null or empty class name ends up as "_.lock".
  if (name.empty()) name.push_back('_');
  std::string path = QVSaveDir() + "/" + name + ".lock";
  std::snprintf(out, outSize, "%s", path.c_str());
}

// Answers 1 when this process holds the lock, 0 when another holder has it, -1 when the file
// cannot be opened or locked.
int QVPlatformAcquireInstanceLock(LPCWSTR className) {
  char buf[4096];
  QVPlatformInstanceLockPath(className, buf, sizeof buf);
  std::string path = buf;
  if (g_lockFd >= 0) {
    // Opening the file again would make a second open file description, whose flock conflicts with
    // our own.
    if (path == g_lockPath) return 1;
    QVPlatformReleaseInstanceLock();
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "vantaro-zelvo: cannot open the instance lock %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return 0;
    std::fprintf(stderr, "vantaro-zelvo: cannot lock the instance lock %s: %s\n", path.c_str(),
                 std::strerror(err));
    return -1;
  }
  // The descriptor stays open because closing it would drop the lock.
  g_lockFd = fd;
  g_lockPath = path;
  return 1;
}

// Does no harm when nothing is held; the lock file itself stays on disk.
void QVPlatformReleaseInstanceLock() {
  if (g_lockFd >= 0) {
    flock(g_lockFd, LOCK_UN);
    close(g_lockFd);
  }
  g_lockFd = -1;
  g_lockPath.clear();
}

bool QVPlatformHoldsInstanceLock(LPCWSTR className) {
  if (g_lockFd < 0) return false;
  char buf[4096];
  QVPlatformInstanceLockPath(className, buf, sizeof buf);
  return g_lockPath == buf;
}
