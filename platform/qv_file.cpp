// Files on POSIX for the layers above (see qv_file.h): stdio streams, case-insensitive
// name resolution, temporary-file-then-rename writes and a test fault hook.
#include "platform/qv_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The hook and its user pointer are one pair under this lock, so a thread that reads them never
// gets one installation's function with another's pointer.
std::mutex g_hookLock;
QVFileFaultHook g_hook = nullptr;
void* g_hookUser = nullptr;

// Copies the pair under the lock but calls the hook after releasing it, so a hook may itself call
// QVFileSetFaultHook without deadlocking on the non-recursive mutex. Without a hook the answer is
// false and the operation goes ahead.
bool Fault(QVFileOp op, const std::string& path) {
  QVFileFaultHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_hook;
    user = g_hookUser;
  }
  return hook && hook(op, path.c_str(), user);
}

char16_t FoldUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  // 0xC9 becomes 0xE9, for example. 0xD7 is the multiplication sign, and adding 32 would make it
  // equal to the division sign 0xF7. Units outside both ranges must match exactly.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  return c;
}

// "save.dat" gives "." and "save.dat", "/a" gives "/" and "a", and "dir/" gives "dir" with an
// empty leaf, which QVResolvePathCase has to check for.
void SplitPath(const std::string& path, std::string* folder, std::string* leaf) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder->assign(1, '.');
    *leaf = path;
  } else {
    *folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    *leaf = path.substr(slash + 1);
  }
}

// stat follows symbolic links, so a link to a regular file counts, while a folder, a device or a
// dangling link does not.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- Paths ----------------------------------------------------------------------------

std::string QVPathToUtf8(const std::u16string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    uint32_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
      // then skips the low half, which would otherwise be taken for a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (c == '\\') c = '/';
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // U+00E9 becomes C3 A9: the top bits 0x03 go into the lead byte and the low six bits 0x29
      // into the continuation byte.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string QVPathToUtf8(const WCHAR* path) {
  // A null path turns into the empty string, which QVFileOpen refuses, so QVFileOpenW needs no
  // check of its own.
  if (!path) return std::string();
  return QVPathToUtf8(std::u16string(path));
}

std::u16string QVUtf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    uint8_t b = uint8_t(text[i]);
    uint32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out += char16_t(0xFFFD);
      ++i;
      continue;
    }
    // This must come before the loop below, which reads text[i + k] unchecked. A sequence cut off
    // by the end of the text becomes a single U+FFFD and ends the conversion.
    if (i + len > n) {
      out += char16_t(0xFFFD);
      break;
    }
    bool bad = false;
    for (size_t k = 1; k < len; ++k) {
      uint8_t t = uint8_t(text[i + k]);
      if ((t & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      c = (c << 6) | (t & 0x3F);
    }
    if (bad) {
      out += char16_t(0xFFFD);
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD and then 'A'.
      ++i;
      continue;
    }
    i += len;
    if (c >= 0x10000) {
      // 0x1F600 leaves 0xF600 here, whose upper ten bits 0x3D give D83D and whose lower ten bits
      // 0x200 give DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

bool QVNameEqualsNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  return true;
}

// Only the last component is matched loosely; the folders before it must be spelled exactly.
// Because a name without a match comes back unchanged, a file opened for writing is created under
// the caller's spelling.
std::string QVResolvePathCase(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;
  std::string folder, leaf;
  SplitPath(path, &folder, &leaf);
  if (leaf.empty()) return path;
  DIR* d = opendir(folder.c_str());
  if (!d) return path;
  const std::u16string want = QVUtf8ToUtf16(leaf);
  std::vector<std::string> hits;
  while (dirent* e = readdir(d)) {
    if (QVNameEqualsNoCase(QVUtf8ToUtf16(e->d_name), want)) hits.push_back(e->d_name);
  }
  closedir(d);
  if (hits.empty()) return path;
  // readdir promises no order, so without the sort the choice could differ between runs. In byte
  // order "SAVE.DAT" comes before "save.dat".
  std::sort(hits.begin(), hits.end());  // several spellings: take a fixed one
  return (folder == "/" ? std::string("/") : folder + "/") + hits.front();
}

std::string QVCanonicalFolder(const std::string& folder) {
  char buf[PATH_MAX];
  // realpath fails when a component is missing. It also resolves plain files, hence the folder
  // test that follows.
  if (!realpath(folder.c_str(), buf)) return std::string();
  struct stat st;
  if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return buf;
}

// ---- Files ----------------------------------------------------------------------------

struct QVFile {
  FILE* stream = nullptr;
  bool writing = false;
  bool failed = false;  // a write failed: the commit is refused
  std::string target;   // the file a "wb" commit replaces
  std::string temp;     // the temporary file written meanwhile
};

// Only the first letter of mode counts. The Open fault sees the path as the caller gave it, while
// the later Read, Write and Commit faults see the resolved target.
QVFile* QVFileOpen(const std::string& path, const char* mode) {
  if (path.empty() || !mode) return nullptr;
  const bool write = mode[0] == 'w';
  if (!write && mode[0] != 'r') return nullptr;
  if (Fault(QVFileOp::Open, path)) return nullptr;
  QVFile* f = new QVFile;
  if (!write) {
    std::string real = QVResolvePathCase(path);
    // The type is tested first because fopen in read mode can succeed on a folder and fail only at
    // the first read.
    if (!IsRegularFile(real) || !(f->stream = fopen(real.c_str(), "rb"))) {
      delete f;
      return nullptr;
    }
    // For a reader the target serves only as the name passed to the fault hook.
    f->target = real;
    return f;
  }
  f->writing = true;
  f->target = QVResolvePathCase(path);
  std::string folder, leaf;
  SplitPath(f->target, &folder, &leaf);
  // The temporary file sits beside its target because rename cannot cross file systems.
  // "/data/Save.dat" gives "/data/.Save.dat.XXXXXX".
  std::string tmpl = (folder == "/" ? std::string("/") : folder + "/") + "." + leaf + ".XXXXXX";
  // mkstemp writes the chosen name over the X characters, so it needs a writable buffer with a
  // terminating zero.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    delete f;
    return nullptr;
  }
  // mkstemp creates the file with mode 0600, and the rename carries the mode over to the target,
  // so it is widened here.
  fchmod(fd, 0644);
  f->temp = name.data();
  f->stream = fdopen(fd, "wb");
  if (!f->stream) {
    // When fdopen fails the descriptor still belongs to this function, and no QVFile will be
    // returned to clean up the temporary file.
    close(fd);
    unlink(f->temp.c_str());
    delete f;
    return nullptr;
  }
  return f;
}

QVFile* QVFileOpenW(const WCHAR* path, const char* mode) { return QVFileOpen(QVPathToUtf8(path), mode); }

size_t QVFileRead(void* buffer, size_t size, size_t count, QVFile* file) {
  if (!file || !file->stream || file->writing || size == 0 || count == 0) return 0;
  if (Fault(QVFileOp::Read, file->target)) return 0;
  return fread(buffer, size, count, file->stream);
}

size_t QVFileWrite(const void* buffer, size_t size, size_t count, QVFile* file) {
  if (!file || !file->stream || !file->writing) return 0;
  if (size == 0 || count == 0) return 0;
  if (file->failed || Fault(QVFileOp::Write, file->target)) {
    // The failure sticks: later writes return 0 and QVFileClose refuses the commit, so a file with
    // a gap in it cannot replace the target.
    file->failed = true;
    return 0;
  }
  size_t n = fwrite(buffer, size, count, file->stream);
  if (n != count) file->failed = true;
  return n;
}

int QVFileSeek(QVFile* file, int64_t offset, int whence) {
  if (!file || !file->stream) return -1;
  return fseeko(file->stream, off_t(offset), whence) == 0 ? 0 : -1;
}

int64_t QVFileTell(QVFile* file) {
  if (!file || !file->stream) return -1;
  return int64_t(ftello(file->stream));
}

int64_t QVFileLength(QVFile* file) {
  if (!file || !file->stream) return -1;
  // Bytes still in the stdio buffer are unknown to fstat, so they are pushed out first. Neither
  // call moves the logical position.
  if (file->writing) fflush(file->stream);
  struct stat st;
  if (fstat(fileno(file->stream), &st) != 0) return -1;
  return int64_t(st.st_size);
}

// The data is flushed and synced before the rename, so the target's name does not move to contents
// that are not yet on disk. The handle is freed whatever the result, so it must not be used again
// after a -1.
int QVFileClose(QVFile* file) {
  if (!file) return -1;
  int rc = 0;
  if (!file->writing) {
    if (file->stream) fclose(file->stream);
  } else {
    bool ok = !file->failed;
    if (fflush(file->stream) != 0) ok = false;
    if (ok && fsync(fileno(file->stream)) != 0) ok = false;
    // The stream is closed even after an earlier failure, otherwise the descriptor would leak.
    if (fclose(file->stream) != 0) ok = false;
    if (ok && Fault(QVFileOp::Commit, file->target)) ok = false;
    if (ok && rename(file->temp.c_str(), file->target.c_str()) != 0) ok = false;
    if (!ok) {
      unlink(file->temp.c_str());
      rc = -1;
    }
  }
  delete file;
  return rc;
}

void QVFileDiscard(QVFile* file) {
  if (!file) return;
  if (file->writing) {
    // The result of fclose does not matter here, since the file is unlinked next and the target
    // was never touched.
    fclose(file->stream);
    unlink(file->temp.c_str());
    delete file;
    return;
  }
  (void)QVFileClose(file);  // read only: closing it cannot lose anything
}

bool QVReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  QVFile* f = QVFileOpen(path, "rb");
  if (!f) return false;
  int64_t len = QVFileLength(f);
  bool ok = len >= 0;
  if (ok) {
    out->resize(size_t(len));
    // An empty file is a success with an empty vector. A short read counts as failure, and the
    // partial bytes are cleared below.
    ok = len == 0 || QVFileRead(out->data(), 1, size_t(len), f) == size_t(len);
  }
  (void)QVFileClose(f);  // read only
  if (!ok) out->clear();
  return ok;
}

bool QVWriteWholeFile(const std::string& path, const void* data, size_t size) {
  QVFile* f = QVFileOpen(path, "wb");
  if (!f) return false;
  // Size 0 skips the write, because QVFileWrite answers 0 for it; the close then commits an empty
  // file.
  if (size && QVFileWrite(data, 1, size, f) != size) {
    QVFileDiscard(f);
    return false;
  }
  return QVFileClose(f) == 0;
}

bool QVFileExists(const std::string& path) { return IsRegularFile(QVResolvePathCase(path)); }

bool QVFolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int QVFileDelete(const std::string& path) {
  if (Fault(QVFileOp::Delete, path)) return -1;
  std::string real = QVResolvePathCase(path);
  if (!IsRegularFile(real)) return -1;
  return unlink(real.c_str()) == 0 ? 0 : -1;
}

// Only the source name is matched ignoring case. The new name is used as spelled, and rename
// replaces an existing file of exactly that name.
int QVFileRename(const std::string& from, const std::string& to) {
  if (Fault(QVFileOp::Rename, from)) return -1;
  std::string real = QVResolvePathCase(from);
  return rename(real.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int QVMakeFolder(const std::string& path) {
  if (path.empty()) return -1;
  if (QVFolderExists(path)) return 0;
  if (Fault(QVFileOp::MakeFolder, path)) return -1;
  if (mkdir(path.c_str(), 0755) == 0) return 0;
  // mkdir also fails when another process made the folder after the check above, and that still
  // counts as success.
  return QVFolderExists(path) ? 0 : -1;
}

int QVMakeFolderPath(const std::string& path) {
  if (path.empty()) return -1;
  // Starting at 1 keeps a leading '/' from producing an empty prefix: "/a/b" tries "/a" here and
  // "/a/b" in the last call.
  for (size_t i = 1; i < path.size(); ++i) {
    // A step that fails (a parent that is not ours) is fine when the last one succeeds.
    if (path[i] == '/') (void)QVMakeFolder(path.substr(0, i));
  }
  return QVMakeFolder(path);
}

// ---- Folder listing ---------------------------------------------------------------------

struct QVFindHandle {
  std::vector<std::string> names;
  size_t next = 0;
};

// The names are collected and sorted up front, so files added or removed during the enumeration do
// not change it. A non-null handle belongs to the caller until QVFindClose.
QVFindHandle* QVFindFirstFile(const std::string& folder, const char* suffix, std::string* name) {
  DIR* d = opendir(folder.c_str());
  if (!d) return nullptr;
  const std::u16string want = QVUtf8ToUtf16(suffix ? suffix : "");
  QVFindHandle* h = new QVFindHandle;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::u16string wide = QVUtf8ToUtf16(n);
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // suffix. "a.SAV" with ".sav" compares the four units from index 1.
    if (wide.size() < want.size() || !QVNameEqualsNoCase(wide.substr(wide.size() - want.size()), want))
      continue;
    if (!IsRegularFile(folder + "/" + n)) continue;
    h->names.push_back(n);
  }
  closedir(d);
  std::sort(h->names.begin(), h->names.end());
  if (h->names.empty()) {
    delete h;
    return nullptr;
  }
  *name = h->names[h->next++];
  return h;
}

bool QVFindNextFile(QVFindHandle* handle, std::string* name) {
  if (!handle || handle->next >= handle->names.size()) return false;
  *name = handle->names[handle->next++];
  return true;
}

void QVFindClose(QVFindHandle* handle) { delete handle; }

// ---- Fault hook ---------------------------------------------------------------------------

QVFileFaultHook QVFileSetFaultHook(QVFileFaultHook hook, void* user) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  QVFileFaultHook old = g_hook;
  g_hook = hook;
  g_hookUser = user;
  // Only the function is handed back, so a caller that wants to reinstall the old hook must know
  // its user pointer.
  return old;
}
