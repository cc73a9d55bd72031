// The packing tool's databases: whole database images built in memory, checked, and
// written byte-exactly in the layout the runtime reads. The tool lays the bytes out with its
// own code; reading a file back goes through the runtime's parser (vz_pdb_read.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_pdb_layout.h"

// A new, empty resource image (attributes 9, version 1) or record image (attributes 8).
QVPdbImage VZNewResourceImage(const std::string& name, uint32_t type, uint32_t creator);
QVPdbImage VZNewRecordImage(const std::string& name, uint32_t type, uint32_t creator);

// Adds a resource; false with a message when (type, id) is already there.
bool VZAddResource(QVPdbImage* image, uint32_t type, uint16_t id, std::vector<uint8_t> data,
                   std::string* err);

// Checks what a writer must never produce: a name that is empty, longer than 31 characters
// or outside the ANSI code page; a resource (type, id) twice; more than 65535 entries.
bool VZValidateImage(const QVPdbImage& image, std::string* err);
// Lays out a whole file: the 78-byte header with the entry count, the table with the offsets
// of the data in order, 2 zero bytes, the data. False with a message for more than 65535
// entries or a file past 4 GiB.
bool VZBuildDatabase(const QVPdbImage& image, std::vector<uint8_t>* out, std::string* err);
// Checks, lays out and writes the image atomically. False with a message on failure.
bool VZWriteDatabase(const std::string& path, const QVPdbImage& image, std::string* err);

// Four-character codes from and to text ("aSTR"); false for anything but 4 characters.
bool VZParseFourCC(const std::string& text, uint32_t* code);
std::string VZFourCCText(uint32_t code);
