// The program's icon for the desktop: the prize wheel of the executable's icon 10 (eight
// coloured wedges in a gold rim around a white hub) drawn smooth at any size, written as the
// PNGs and the SVG of an icon theme's tree.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "content/tool/image_types.h"

namespace vzart {

// The sizes of the PNG icons, in pixels.
const std::vector<int>& IconSizes();
// Draws the icon into the square (0, 0, size, size) of a Cairo context.
void DrawIconShape(cairo_t* cr, double size);
// The icon at size x size pixels, straight (not premultiplied) RGBA with its transparent corners.
bool DrawIcon(int size, vzpack::RgbaImage* out, std::string* err);
// Writes OUTDIR/<N>x<N>/apps/NAME.png for every size of IconSizes() and
// OUTDIR/scalable/apps/NAME.svg.
bool WriteIconTheme(const std::string& outDir, const std::string& name, std::string* err);

}  // namespace vzart
