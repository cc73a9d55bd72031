// The packing tool's databases: whole database images built in memory, checked, and
// written or read byte-exactly in the layout the runtime reads (the runtime's own code
// lays them out and parses them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/qv_database_format.h"

// A new, empty resource image (attributes 9, version 1) or record image (attributes 8).
QVPdbImage VZNewResourceImage(const std::string& name, uint32_t type, uint32_t creator);
QVPdbImage VZNewRecordImage(const std::string& name, uint32_t type, uint32_t creator);

// Adds a resource; false with a message when (type, id) is already there.
bool VZAddResource(QVPdbImage* image, uint32_t type, uint16_t id, std::vector<uint8_t> data,
                   std::string* err);

// Checks what a writer must never produce: a name that is empty, longer than 31 characters
// or outside the ANSI code page; a resource (type, id) twice; more than 65535 entries.
bool VZValidateImage(const QVPdbImage& image, std::string* err);
// Lays out the image and writes it atomically. False with a message on failure.
bool VZWriteDatabase(const std::string& path, const QVPdbImage& image, std::string* err);
// Reads and parses a database file; false with a message when it is missing or damaged.
bool VZReadDatabase(const std::string& path, QVPdbImage* image, std::string* err);

// Four-character codes from and to text ("aSTR"); false for anything but 4 characters.
bool VZParseFourCC(const std::string& text, uint32_t* code);
std::string VZFourCCText(uint32_t code);
