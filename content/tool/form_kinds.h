// The packing tool's "form" kind: one JSON item into an 'aFRM' record and back.
//   {"kind": "form", "id": 1000, "core": "standard" | "fullScreen", "draggable": true,
//    "framePieces": [8 blobs], "clientWidth": "screenWidth", "clientHeight": "auto", ...,
//    "fullScreen": {"titleBar": 12, "leftButton": {...}, "rightButton": null},
//    "payload": "hex", "gadgetPadding": "none", "focus": 3,
//    "gadgets": [{"id": 3, "type": "button", "x": "halfWidth", "y": {"anchor": 2, "at": "bottom",
//                 "offset": "zero"}, "align": "centre", "neighbours": {"down": 4}, ...}, ...]}
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The record of a form item; false with a message naming the record and the JSON path of
// the field, and nothing written. Checks what the item alone can show (ids, anchors,
// neighbours, layout entries, keyboards, tables); the database's strings, blobs and menus are
// checked when the whole database is built.
bool VZFormFromJson(const nlohmann::json& item, uint16_t* id, std::vector<uint8_t>* out, std::string* err);
// The item that builds the record, every field written; false with a message when the bytes
// are damaged or say something that no item can.
bool VZFormToJson(uint16_t id, const std::vector<uint8_t>& bytes, nlohmann::ordered_json* out,
                  std::string* err);
