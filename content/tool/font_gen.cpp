// The bitmap-font generator: FreeType renders each character of the glyph order into a cell of
// the line height and the character's advance, on one baseline; the cells become the blobs of
// a sprite set.
#include "content/tool/font_gen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace vzpack {

namespace {

struct FtLibrary {
  FT_Library lib = nullptr;
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

struct FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face) FT_Done_Face(face);
  }
};

int CeilPixels(FT_Pos v) { return int((v + 63) >> 6); }

// Paints every uncovered pixel next to ink (eight neighbours) in the outline colour, so the
// glyph reads on any background; RGBA4444 outlines take the strongest neighbouring coverage.
void AddOutline(RgbaImage* image, const uint8_t* rim, bool keepCoverage) {
  const RgbaImage src = *image;
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      if (src.at(x, y)[3] >= 128) continue;
      int best = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < src.width && ny < src.height)
            best = std::max(best, int(src.at(nx, ny)[3]));
        }
      if (best < 128) continue;
      uint8_t* p = image->at(x, y);
      p[0] = rim[0];
      p[1] = rim[1];
      p[2] = rim[2];
      p[3] = keepCoverage ? uint8_t(best) : 255;
    }
}

}  // namespace

QVStatus FontRasterise(const FontGenOptions& o, std::vector<BlobInput>* glyphs, std::string* error) {
  glyphs->clear();
  if (o.pixelSize < 1 || o.pixelSize > 255 || !o.characters || o.characterCount < 1) {
    *error = "font: pixel size must be 1..255 and the character list not empty";
    return QVSTATUS_FAILED;
  }
  const int count = o.glyphCount < 0 ? o.characterCount : o.glyphCount;
  if (count < 1 || count > o.characterCount || o.cellHeight < 0 || o.cellHeight > 255 || o.baseline < 0 ||
      o.baseline > o.cellHeight || o.outline > 0xFFFF || o.outlineWidth < 1 || o.outlineWidth > 4) {
    *error =
        "font: the glyph count must be 1 up to the characters, the baseline inside the cell, the "
        "outline 1 to 4 wide";
    return QVSTATUS_FAILED;
  }
  if (uint32_t(o.baseId) + uint32_t(count) > 0xFFFF) {
    *error = "font: the glyph ids would run past 65534";
    return QVSTATUS_FAILED;
  }
  FtLibrary ft;
  if (FT_Init_FreeType(&ft.lib)) {
    *error = "font: FreeType cannot start";
    return QVSTATUS_FAILED;
  }
  FtFace f;
  if (FT_New_Face(ft.lib, o.facePath.c_str(), 0, &f.face) ||
      FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(o.pixelSize))) {
    *error = "font: cannot read the face " + o.facePath;
    return QVSTATUS_FAILED;
  }
  const int faceAscent = CeilPixels(f.face->size->metrics.ascender);
  const int descent = CeilPixels(-f.face->size->metrics.descender);
  const int ascent = o.cellHeight && o.baseline ? o.baseline : faceAscent;
  const int height = o.cellHeight ? o.cellHeight : std::max(1, faceAscent + descent);
  const int pad = o.outline >= 0 ? o.outlineWidth : 0;
  uint8_t ink[4], rim[4];
  FromRgb565(o.colour, ink);
  FromRgb565(uint16_t(o.outline < 0 ? 0 : o.outline), rim);

  for (int i = 0; i < count; ++i) {
    if (FT_Load_Char(f.face, FT_ULong(o.characters[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
      *error = "font: cannot render character " + std::to_string(int(o.characters[i]));
      return QVSTATUS_FAILED;
    }
    const FT_GlyphSlot g = f.face->glyph;
    // An outline takes its width round the ink: into the left bearing as far as there is one
    // (else the ink moves right), and past the ink's right edge when the advance ends there.
    // A tighter tracking narrows a cell only down to its ink, so it cannot cut off a stroke.
    const int shift = pad && g->bitmap_left < pad ? pad - std::max(0, g->bitmap_left) : 0;
    const bool keepInk = pad || o.tracking < 0;
    const int inkRight = keepInk && g->bitmap.width ? g->bitmap_left + int(g->bitmap.width) + shift + pad : 0;
    const int width = std::max({1, CeilPixels(g->advance.x) + o.tracking, inkRight});
    BlobInput in;
    in.id = uint16_t(o.baseId + i);
    in.image = RgbaImage(width, height);
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const int y = ascent - g->bitmap_top + int(row);
      if (y < 0 || y >= height) continue;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = g->bitmap_left + int(col) + shift;
        if (x < 0 || x >= width) continue;
        const uint8_t cover = bm.buffer[size_t(row) * size_t(std::abs(bm.pitch)) + col];
        uint8_t* p = in.image.at(x, y);
        p[0] = ink[0];
        p[1] = ink[1];
        p[2] = ink[2];
        // RGB565 sets keep only what is mostly ink; RGBA4444 keeps the coverage.
        p[3] = o.format == 19 ? cover : (cover >= 128 ? 255 : 0);
      }
    }
    for (int ring = 0; ring < pad; ++ring) AddOutline(&in.image, rim, o.format == 19);
    glyphs->push_back(std::move(in));
  }
  return QVSTATUS_OK;
}

QVStatus FontGenerate(const FontGenOptions& options, std::vector<uint8_t>* set, std::string* error) {
  std::vector<BlobInput> glyphs;
  QVStatus st = FontRasterise(options, &glyphs, error);
  if (st < 0) return st;
  return BlobSetEncode(glyphs, BlobSetOptions{options.format, options.compression}, set, error);
}

}  // namespace vzpack
