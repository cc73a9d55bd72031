// Helpers shared by the resource and record databases: finding a file by name through the
// database folders, and converting the stored UTF-16 paths for the file layer.
#pragma once

#include <string>

#include "core/qv_database.h"
#include "platform/qv_file.h"

// Copies a UTF-16 path into a QVDB_PATH_MAX buffer; false when it does not fit.
bool QVDbCopyPath(const std::u16string& from, WCHAR* to);
// Length of a zero-terminated UTF-16 text.
size_t QVDbTextLength(const WCHAR* text);

// Looks for name.pdb in folders 0..12 and answers the first file whose header has the
// creator and type (and, unless anyName, the name ignoring case), open for reading at
// offset 78, with its header bytes in header78 and its path in pathOut. Null when none.
QVFile* QVDbOpenMatching(const WCHAR* name, uint32_t creator, uint32_t type, bool anyName,
                         uint8_t header78[QVPDB_HEADER_SIZE], WCHAR* pathOut);
// Writes the empty database file of create (header with count 0 and 2 zero bytes).
QVStatus QVDbCreateFile(const WCHAR* name, uint32_t creator, uint32_t type, uint16_t attributes);
