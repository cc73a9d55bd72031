// System fonts on FreeType (see qv_win_font.h). A font object keeps its own FreeType face at
// its pixel size and a cache of rendered glyphs; drawing blends the coverage into RGB565.
#include "platform/qv_win_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qv_win_internal.h"

namespace {

// Initialisation is tried once per process. If it fails, later calls keep answering null, and
// CreateFontIndirectW then refuses to make fonts.
FT_Library Library() {
  static FT_Library lib = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  return lib;
}

bool Readable(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// The file of the system font in the weight and slant asked for: the packaged DejaVu files
// where they usually are, else whatever fontconfig finds for the family.
std::string FontFile(bool bold, bool italic) {
  // One remembered path for each weight and slant pair, so the disk probe and the fontconfig
  // search are not repeated. The key is two bits: bold alone is 1, oblique alone is 2, both
  // together are 3.
  static std::string cache[4];
  int key = (bold ? 1 : 0) | (italic ? 2 : 0);
  if (!cache[key].empty()) return cache[key];
  static const char* kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                  "DejaVuSans-BoldOblique.ttf"};
  std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + kFiles[key];
  if (!Readable(path) && FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    // Matching expects the user's substitution rules and then the library defaults to be applied
    // to the pattern first, in this order.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* file = nullptr;
    // The string belongs to the matched pattern, so it must be copied into path before that
    // pattern is destroyed below.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      path = reinterpret_cast<char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    FcFini();
  }
  // A path that could not be found is remembered too. FT_New_Face then fails on it, and the caller
  // gets a null font.
  cache[key] = path;
  return path;
}

// A rendered character, with one coverage byte per pixel and rows packed without padding. left
// runs from the pen to the first column, and top runs from the baseline up to the first row.
struct Glyph {
  int advance = 0;  // pixels
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> coverage;
};

// What a font's GDI object carries in ext. The face is owned here, and the glyph cache is valid
// for the one pixel size set when the font is created.
struct FontData {
  LOGFONTW description{};
  FT_Face face = nullptr;
  int cellHeight = 0;
  int ascent = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;

  ~FontData() {
    if (face) FT_Done_Face(face);
  }

  // Renders a character on first use and answers from the cache afterwards. The reference stays
  // valid while more glyphs are added, because unordered_map does not move its elements. A glyph
  // that fails to load is cached as empty with no advance, so it draws nothing and takes no room.
  const Glyph& glyph(uint32_t code) {
    auto it = glyphs.find(code);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
      FT_GlyphSlot slot = face->glyph;
      // FreeType advances are in 1/64 pixel, and adding 32 rounds to the nearest whole one: 672
      // (10.5 pixels) gives 704 >> 6 = 11.
      g.advance = int((slot->advance.x + 32) >> 6);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.w = int(slot->bitmap.width);
      g.h = int(slot->bitmap.rows);
      g.coverage.resize(size_t(g.w) * size_t(g.h));
      for (int y = 0; y < g.h; ++y) {
        // Source rows are pitch bytes apart, which can be more than the width, so they are copied
        // one by one. The copy is needed because the face's slot is overwritten by the next glyph
        // load.
        const uint8_t* src = slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch;
        std::memcpy(g.coverage.data() + size_t(y) * size_t(g.w), src, size_t(g.w));
      }
    }
    return glyphs.emplace(code, std::move(g)).first->second;
  }
};

// Installed as the object's extFree, since the GDI code holds ext as a bare void pointer and
// cannot destroy it by type.
void FreeFontData(void* p) { delete static_cast<FontData*>(p); }

// Checks each step from handle to font data. Null covers a dead DC, no font selected and an object
// of another kind, and the text calls report failure on it.
FontData* SelectedFont(HDC hdc) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return nullptr;
  QVWinGdiObject* f = QVGdiFromHandle(dc->font);
  if (!f || f->kind != QVGdiKind::Font || !f->ext) return nullptr;
  return static_cast<FontData*>(f->ext);
}

// A negative count means the text must end in a zero. A count of zero or more is taken as given,
// without looking for a terminator.
int Length(LPCWSTR text, int count) {
  if (!text) return 0;
  if (count >= 0) return count;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// UTF-16 to code points; unpaired surrogates become U+FFFD.
std::vector<uint32_t> Decode(LPCWSTR text, int n) {
  std::vector<uint32_t> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

// Mixes each channel at its own 5 or 6 bit depth. Half coverage, a = 128, of white over black
// gives 15, 31 and 15. Full coverage returns the text colour unchanged.
inline uint16_t Blend565(uint16_t dst, uint16_t src, unsigned a) {
  if (a >= 255) return src;
  unsigned r = ((src >> 11) * a + (dst >> 11) * (255 - a)) / 255;
  unsigned g = (((src >> 5) & 63) * a + ((dst >> 5) & 63) * (255 - a)) / 255;
  unsigned b = ((src & 31) * a + (dst & 31) * (255 - a)) / 255;
  return uint16_t((r << 11) | (g << 5) | b);
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* description) {
  if (!description || !Library()) return nullptr;
  bool bold = description->lfWeight >= 600;
  bool italic = description->lfItalic != 0;
  auto* data = new FontData();
  data->description = *description;
  if (FT_New_Face(Library(), FontFile(bold, italic).c_str(), 0, &data->face) != 0) {
    // Cleared so that the destructor does not release a face that was never opened.
    data->face = nullptr;
    delete data;
    return nullptr;
  }
  FT_Face face = data->face;
  long height = description->lfHeight;
  long span = long(face->ascender) - long(face->descender);
  if (height == 0) height = 12;
  if (span <= 0) span = face->units_per_EM;
  // A positive height is the cell (ascent + descent); a negative one the em size.
  long ppem = height > 0 ? std::lround(double(height) * face->units_per_EM / double(span)) : -height;
  ppem = std::clamp(ppem, 1L, 1000L);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem));
  data->cellHeight = height > 0 ? int(height) : int(std::lround(double(ppem) * span / face->units_per_EM));
  data->ascent = int(std::lround(double(ppem) * face->ascender / face->units_per_EM));
  QVWinGdiObject* o = QVGdiNewObject(QVGdiKind::Font);
  // The GDI object owns the data from here on, and FreeObject releases it through extFree.
  o->ext = data;
  o->extFree = FreeFontData;
  return o;
}

BOOL QVGetCurrentFontDescription(HDC hdc, LOGFONTW* out) {
  FontData* f = SelectedFont(hdc);
  if (!f || !out) return FALSE;
  *out = f->description;
  return TRUE;
}

// Adds up advances in the same way as DrawTextW moves its pen, so surrogates must be decoded here
// exactly as in Decode. The width covers the whole text, even past maxExtent.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  FontData* f = SelectedFont(hdc);
  if (!f || (!text && count != 0)) return FALSE;
  int n = Length(text, count);
  int width = 0, fits = 0;
  int unit = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t c = text[i];
    bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair)
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // unpaired surrogate
    width += f->glyph(c).advance;
    if (dx) {
      // Entries count UTF-16 units, so both halves of a pair get the same extent. Advances of 8
      // and then 12 for a pair give 8, 20, 20, and fit is 1 for a maxExtent of 10 and 3 for 20.
      dx[unit++] = width;
      if (pair) dx[unit++] = width;
    }
    if (fit && width <= maxExtent) fits = i + (pair ? 2 : 1);
    if (pair) ++i;
  }
  if (fit) *fit = fits;
  if (size) {
    size->cx = width;
    size->cy = f->cellHeight;
  }
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  FontData* f = SelectedFont(hdc);
  if (!dc || !f || !rect) return 0;
  int n = Length(text, count);
  SIZE extent{0, 0};
  GetTextExtentPoint32W(hdc, text, n, &extent);
  // Measuring stops here, before a surface is requested, so it works on a DC without pixels and
  // marks no window dirty.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + extent.cx;
    rect->bottom = rect->top + extent.cy;
    return extent.cy;
  }
  // Text wider than the rectangle gets a start left of it when centred or right-aligned, and the
  // clip below cuts the overhang.
  int x = rect->left;
  if (format & DT_CENTER)
    x = rect->left + (rect->right - rect->left - extent.cx) / 2;
  else if (format & DT_RIGHT)
    x = rect->right - extent.cx;
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - extent.cy) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - extent.cy;
  }
  QVSurface s;
  if (!QVDCSurface(hdc, &s)) return extent.cy;
  // The clip: the surface, and the rectangle unless DT_NOCLIP.
  int cl = 0, ct = 0, cr = s.w, cb = s.h;
  if (!(format & DT_NOCLIP)) {
    cl = std::max(cl, int(rect->left));
    ct = std::max(ct, int(rect->top));
    cr = std::min(cr, int(rect->right));
    cb = std::min(cb, int(rect->bottom));
  }
  // The background goes down before the glyphs because blending reads the pixels already there. It
  // covers the measured text box, not the whole rectangle.
  if (dc->bkMode == OPAQUE) {
    uint16_t bk = QVColourTo565(dc->bkColour);
    for (int yy = std::max(y, ct); yy < std::min(y + int(extent.cy), cb); ++yy) {
      uint16_t* row = s.row(yy);
      for (int xx = std::max(x, cl); xx < std::min(x + int(extent.cx), cr); ++xx) row[xx] = bk;
    }
  }
  uint16_t colour = QVColourTo565(dc->textColour);
  int baseline = y + f->ascent;
  int penX = x;
  for (uint32_t code : Decode(text, n)) {
    const Glyph& g = f->glyph(code);
    // top is measured upwards while y grows downwards, hence the subtraction. With a baseline of
    // 30 and a top of 12, the first row is at 18.
    int gx = penX + g.left, gy = baseline - g.top;
    for (int row = 0; row < g.h; ++row) {
      int py = gy + row;
      if (py < ct || py >= cb) continue;
      uint16_t* dst = s.row(py);
      const uint8_t* cov = g.coverage.data() + size_t(row) * size_t(g.w);
      for (int col = 0; col < g.w; ++col) {
        int px = gx + col;
        if (px < cl || px >= cr || cov[col] == 0) continue;
        dst[px] = Blend565(dst[px], colour, cov[col]);
      }
    }
    penX += g.advance;
  }
  return extent.cy;
}
