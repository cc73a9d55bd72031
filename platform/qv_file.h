// File access for the layers above the platform: C-stream-like files on UTF-16 or UTF-8
// paths, folder listing with names matched ignoring case, and atomic whole-file writes.
// A fault hook lets tests make any file operation fail (permissions never do under root).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/qv_wintypes.h"

// ---- Paths ----------------------------------------------------------------------------
// A UTF-16 path (separators '\\' or '/') as a UTF-8 path with '/' separators.
std::string QVPathToUtf8(const WCHAR* path);
std::string QVPathToUtf8(const std::u16string& path);
// A UTF-8 text as UTF-16.
std::u16string QVUtf8ToUtf16(const std::string& text);
// UTF-16 names compared ignoring case (ASCII and the Latin-1 letters).
bool QVNameEqualsNoCase(const std::u16string& a, const std::u16string& b);
// The path of an existing file or folder whose last component equals the one of path
// ignoring case (an exact match first); path itself when there is none.
std::string QVResolvePathCase(const std::string& path);
// The folder's canonical absolute form (symbolic links resolved), or "" when missing.
std::string QVCanonicalFolder(const std::string& folder);

// ---- Files ----------------------------------------------------------------------------
// "rb" opens an existing file for reading (the name matched ignoring case).
// "wb" writes a new version of the file: the bytes go to a temporary file in the same
// folder, and only a successful QVFileClose replaces the target (keeping the existing
// file's spelling when one matches ignoring case). A failed write, close or a QVFileDiscard
// leaves the previous file exactly as it was.
struct QVFile;
QVFile* QVFileOpen(const std::string& path, const char* mode);
QVFile* QVFileOpenW(const WCHAR* path, const char* mode);
size_t QVFileRead(void* buffer, size_t size, size_t count, QVFile* file);
size_t QVFileWrite(const void* buffer, size_t size, size_t count, QVFile* file);
// whence: SEEK_SET, SEEK_CUR or SEEK_END of <cstdio>. 0 on success.
[[nodiscard]] int QVFileSeek(QVFile* file, int64_t offset, int whence);
int64_t QVFileTell(QVFile* file);
// The file's length in bytes (the position is kept), -1 on failure.
int64_t QVFileLength(QVFile* file);
// Closes the file; for "wb" commits it. 0 on success, -1 when any write or the commit
// failed (the previous file then stays).
[[nodiscard]] int QVFileClose(QVFile* file);
// Closes a "wb" file without replacing the target; same as QVFileClose for "rb".
void QVFileDiscard(QVFile* file);

// Whole-file helpers. The write is atomic as above.
[[nodiscard]] bool QVReadWholeFile(const std::string& path, std::vector<uint8_t>* out);
[[nodiscard]] bool QVWriteWholeFile(const std::string& path, const void* data, size_t size);

bool QVFileExists(const std::string& path);
bool QVFolderExists(const std::string& path);
// 0 on success. Delete and rename match the source name ignoring case.
[[nodiscard]] int QVFileDelete(const std::string& path);
[[nodiscard]] int QVFileRename(const std::string& from, const std::string& to);
// Makes one folder; an existing folder is success. 0 or -1.
[[nodiscard]] int QVMakeFolder(const std::string& path);
// Makes every missing folder along path. 0 when the folder exists afterwards, else -1.
[[nodiscard]] int QVMakeFolderPath(const std::string& path);

// ---- Folder listing ---------------------------------------------------------------------
// Lists the regular files of a folder whose names end with suffix ignoring case ("" = all),
// in a fixed order (byte order of the UTF-8 names), so enumeration is deterministic.
struct QVFindHandle;
// Starts a listing; null when the folder is missing or holds no match. *name = first match.
QVFindHandle* QVFindFirstFile(const std::string& folder, const char* suffix, std::string* name);
// The next match; false when there is none.
bool QVFindNextFile(QVFindHandle* handle, std::string* name);
void QVFindClose(QVFindHandle* handle);

// ---- Fault hook (tests) --------------------------------------------------------------------
enum class QVFileOp { Open, Read, Write, Commit, Delete, Rename, MakeFolder };
// Answers true to make the operation on path fail.
typedef bool (*QVFileFaultHook)(QVFileOp op, const char* path, void* user);
// Installs (or with null removes) the hook; answers the previous one.
QVFileFaultHook QVFileSetFaultHook(QVFileFaultHook hook, void* user);
