// The packing tool's "menu" kind: one JSON item into an 'aMNU' record and back.
//   {"kind": "menu", "id": 1, "menuKind": "softKeys", "placement": ["bottom"], "font": 150,
//    "leftKey": {"label": 1000, "command": 1001}, "rightKey": {...}}
//   {"kind": "menu", "id": 2, "menuKind": "popup" | "bar" | "fullScreen", "placement": [...],
//    "font": 150, ..., "items": [{"id": 1002, "label": 1003, "flags": ["marker"]},
//                                {"picture": 40, "flags": ["separator"]}, ...]}
//   {"kind": "menu", "id": 3, "menuKind": "buttonBar", "background": 41, ...,
//    "items": [{"id": 1004, "label": 1005, "flags": ["icon"], "icon": 42}, ...]}
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// As for forms (form_kinds.h): the record of one item, or the item of one record.
bool VZMenuFromJson(const nlohmann::json& item, uint16_t* id, std::vector<uint8_t>* out, std::string* err);
bool VZMenuToJson(uint16_t id, const std::vector<uint8_t>& bytes, nlohmann::ordered_json* out,
                  std::string* err);
