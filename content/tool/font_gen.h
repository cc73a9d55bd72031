// The bitmap-font generator: rasterises a TrueType face with FreeType into one glyph blob per
// character of the game's character set, in its order, and packs them as an 'aBST' sprite set
// whose blob ids run from a base id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/blobset_writer.h"

namespace vzpack {

// The game's glyph order: 146 characters, one glyph each ('î' stands twice, and both are
// emitted so positions stay those of the string).
extern const char16_t kGameCharacterSet[];
constexpr int kGameCharacterCount = 146;

struct FontGenOptions {
  std::string facePath;      // a TrueType file
  int pixelSize = 12;        // FreeType pixel size (em height)
  uint16_t baseId = 0;       // blob id of the first glyph
  uint16_t colour = 0xFFFF;  // RGB565 of the ink
  uint8_t format = 17;       // 17 RGB565 (coverage >= 128 is ink), 19 RGBA4444 (coverage as alpha)
  uint8_t compression = 0;   // as for sprite sets
  int tracking = 0;          // extra pixels added to every advance
  const char16_t* characters = kGameCharacterSet;
  int characterCount = kGameCharacterCount;
  int glyphCount = -1;   // only the first glyphCount characters (-1: all of them)
  int cellHeight = 0;    // fixed cell height, ink outside cut (0: the face's line height)
  int baseline = 0;      // baseline row from the cell top with a fixed cell height (0: the ascent)
  int outline = -1;      // RGB565 of an outline around the ink (-1: none); cells grow 2 x its width
  int outlineWidth = 1;  // pixels of the outline (1-4): a finer mode's font keeps the look
};

// Rasterises the glyphs: every glyph cell is the font's line height (or the fixed cell height)
// tall and its advance wide (at least 1), with the ink placed on a common baseline. The first glyph's cell
// also gives the width of a space. Answers -1 with a message when the face cannot be read.
[[nodiscard]] QVStatus FontRasterise(const FontGenOptions& options, std::vector<BlobInput>* glyphs,
                                     std::string* error);

// Rasterises and encodes the set.
[[nodiscard]] QVStatus FontGenerate(const FontGenOptions& options, std::vector<uint8_t>* set,
                                    std::string* error);

}  // namespace vzpack
