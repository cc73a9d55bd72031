// Helpers shared by the resource and record databases: finding a file by name through the
// database folders, converting the stored UTF-16 paths for the file layer, and reading and
// writing the header and entry table that both kinds of file share.
#pragma once

#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_database.h"
#include "platform/qv_file.h"

// Copies a UTF-16 path into a QVDB_PATH_MAX buffer; false when it does not fit.
[[nodiscard]] bool QVDbCopyPath(const std::u16string& from, WCHAR* to);
// Length of a zero-terminated UTF-16 text.
size_t QVDbTextLength(const WCHAR* text);

// Looks for name.pdb in folders 0..12 and answers the first file whose header has the
// creator and type (and, unless anyName, the name ignoring case), open for reading at
// offset 78, with its parsed header in header and its path in pathOut. Null when none.
QVFile* QVDbOpenMatching(const WCHAR* name, uint32_t creator, uint32_t type, bool anyName,
                         QVPdbHeader* header, WCHAR* pathOut);
// Writes the empty database file of create (header with count 0 and 2 zero bytes).
[[nodiscard]] QVStatus QVDbCreateFile(const WCHAR* name, uint32_t creator, uint32_t type,
                                      uint16_t attributes);

// Reads the entry table of header.count entries that follows the header in f (open just
// past it, as QVDbOpenMatching leaves it) and checks it against the file's length.
// QVSTATUS_FAILED when the table is short or does not fit the file; f stays open.
[[nodiscard]] QVStatus QVDbReadTable(QVFile* f, const QVPdbHeader& header, bool resource,
                                     std::vector<QVPdbTableEntry>* table);

// Starts the bytes of a database file in w: the header with the entry count n. False when
// n does not fit the 16-bit count.
[[nodiscard]] bool QVDbBeginFile(const QVPdbHeader& header, size_t n, QVByteWriter* w);

// Ends w (header and table) with the 2 filler bytes and writes it to path, followed by the
// data of each entry (its `size` bytes at `data`) in table order. A failed write discards
// the new file, so the old one stays as it was.
template <class Entries>
[[nodiscard]] QVStatus QVDbWriteFile(const WCHAR* path, QVByteWriter* w, const Entries& entries) {
  w->zeros(2);
  QVFile* f = QVFileOpenW(path, "wb");
  if (!f) return QVSTATUS_FAILED;
  bool ok = QVFileWrite(w->buffer().data(), 1, w->size(), f) == w->size();
  for (const auto& e : entries) {
    if (!ok) break;
    if (e.size) ok = QVFileWrite(e.data.get(), 1, e.size, f) == e.size;
  }
  if (!ok) {
    QVFileDiscard(f);
    return QVSTATUS_FAILED;
  }
  return QVFileClose(f) == 0 ? QVSTATUS_OK : QVSTATUS_FAILED;
}
