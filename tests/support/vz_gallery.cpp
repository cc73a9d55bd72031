// The framework gallery application (see vz_gallery.h).
#include "tests/support/vz_gallery.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/tool/font_gen.h"
#include "content/tool/form_kinds.h"
#include "content/tool/layout_names.h"
#include "content/tool/menu_kinds.h"
#include "core/qv_resource.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_menu_popup_fullscreen.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/qvf/gfx_test_env.h"

namespace vzgallery {

namespace {

// Builds an application that shows the framework's gadgets and menus from a JSON description, with
// plain coloured art and generated fonts. LoadContent turns the JSON into records and strings;
// startUp puts these with the art and fonts into one in-memory source, registers it, and only then
// starts the framework and loads the sprite sets. openGalleryForm opens a form by record id; the
// form styles its menus, fills in what a record cannot carry, and logs control and menu events as
// text. Sprite ids tie the art table to the styling code, so a change in one must be followed in
// the other.
constexpr uint16_t kArtSet = 1;
constexpr uint16_t kTextFontSet = 2;
constexpr uint16_t kTitleFontSet = 3;
// Both faces are read from the fonts installed on the machine; startUp fails when one cannot be
// turned into a font.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Leaves *out alone when the file cannot be opened. Binary mode keeps the bytes as they are.
bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// UTF-8 to Windows-1252 for the gallery's strings (they keep to ASCII and Latin-1).
std::string To1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t c = uint8_t(utf8[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      out += char(((c & 0x1F) << 6) | (uint8_t(utf8[++i]) & 0x3F));
    } else {
      out += '?';
    }
  }
  return out;
}

// Fills the whole picture with one colour, then changes single pixels for the two patterned kinds.
vzpack::RgbaImage Picture(const Art& a) {
  vzpack::RgbaImage img = vzgfx::Solid(a.w, a.h, a.colour);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      // Clears the alpha inside a border two pixels wide, so what is drawn beneath shows through.
      // In the 18 x 12 frame, x 2 to 15 and y 2 to 9 become transparent.
      if (a.pattern == kWindow && x >= 2 && y >= 2 && x < a.w - 2 && y < a.h - 2) img.at(x, y)[3] = 0;
      // The knob is 8 pixels wide and centred. On the 28-pixel strip it starts at 10: x 0 to 9
      // keep the base colour, 10 to 17 are white and 18 to 27 red. An 18-pixel frame thus sees the
      // knob at one end or the other as the strip travels 10.
      const int knob = (a.w - 8) / 2;
      if (a.pattern == kStrip && x >= knob) vzpack::FromRgb565(x < knob + 8 ? 0xFFFF : 0xF800, img.at(x, y));
    }
  return img;
}

}  // namespace

// An empty path means the gallery's own file. err must not be null, since failures write to it. A
// file that cannot be read or parsed leaves *out as it was; a rejected item leaves it partly
// filled.
bool LoadContent(Content* out, std::string* err, const std::string& path) {
  const std::string file =
      path.empty() ? std::string(VZ_SOURCE_DIR) + "/tests/qvf/gallery/gallery.json" : path;
  std::string text;
  if (!ReadText(file, &text)) return *err = "cannot read " + file, false;
  // The last argument turns parse exceptions off; bad JSON comes back as a discarded value
  // instead.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return *err = file + ": not a JSON object", false;
  out->records.clear();
  out->strings.clear();
  // Kept in a named variable because items() only refers to the object and would outlive a
  // temporary in the loop.
  const nlohmann::json strings = doc.value("strings", nlohmann::json::object());
  const nlohmann::json items = doc.value("items", nlohmann::json::array());
  // JSON keys are text, so the string ids are written as decimal numbers and converted here.
  for (const auto& [k, v] : strings.items())
    out->strings[uint16_t(std::stoul(k))] = To1252(v.get<std::string>());
  for (const nlohmann::json& item : items) {
    Record r;
    // Whatever is not marked "menu", an item without a kind included, is read as a form.
    const bool menu = item.value("kind", std::string()) == "menu";
    r.type = menu ? QVF_MENU_RECORD_TYPE : QVF_FORM_RECORD_TYPE;
    const bool ok =
        menu ? VZMenuFromJson(item, &r.id, &r.bytes, err) : VZFormFromJson(item, &r.id, &r.bytes, err);
    if (!ok) return false;
    out->records.push_back(std::move(r));
  }
  return true;
}

// Writes one file per record, such as aFRM_1002.bin for form 1002; the strings are not written.
// The folder must exist. The first failure ends the run and leaves the earlier files in place.
bool WriteGalleryRecords(const std::string& folder, std::string* err) {
  Content c;
  if (!LoadContent(&c, err)) return false;
  for (const Record& r : c.records) {
    const std::string name =
        folder + (r.type == QVF_MENU_RECORD_TYPE ? "/aMNU_" : "/aFRM_") + std::to_string(r.id) + ".bin";
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
    // A stream that failed to open stays failed through the write, so this one test covers both.
    if (!f) return *err = "cannot write " + name, false;
  }
  return true;
}

// Each entry is id, width, height and an RGB565 colour; a fifth value picks a pattern for Picture.
// The table is built once and shared. StyleMenus and FillForm use these ids as bare numbers and
// count on a left cap, middle and right cap being consecutive.
const std::vector<Art>& GalleryArt() {
  static const std::vector<Art> kArt = {
      // Form frame: corners 6 x 6, edges 6 wide or high (top-left, top, top-right, right,
      // bottom-right, bottom, bottom-left, left).
      {100, 6, 6, 0x2945},
      {101, 6, 6, 0x4A69},
      {102, 6, 6, 0x2945},
      {103, 6, 6, 0x4A69},
      {104, 6, 6, 0x2945},
      {105, 6, 6, 0x4A69},
      {106, 6, 6, 0x2945},
      {107, 6, 6, 0x4A69},
      // Title bar: caps 4 x 16, middle 8 x 16.
      {110, 4, 16, 0x0010},
      {111, 8, 16, 0x0018},
      {112, 4, 16, 0x0010},
      // Buttons: caps 4 x 18, middle 8 x 18; normal, pressed, focused.
      {120, 4, 18, 0x632C},
      {121, 8, 18, 0x8410},
      {122, 4, 18, 0x632C},
      {123, 4, 18, 0x8000},
      {124, 8, 18, 0xC000},
      {125, 4, 18, 0x8000},
      {126, 4, 18, 0x0320},
      {127, 8, 18, 0x04A0},
      {128, 4, 18, 0x0320},
      // Check boxes 12 x 12: off, on, focused off, focused on.
      {130, 12, 12, 0x8410},
      {131, 12, 12, 0x07E0},
      {132, 12, 12, 0xFC10},
      {133, 12, 12, 0xFFE0},
      // Slide switch: the strip 28 x 12 and the frame 18 x 12 (the strip travels 10).
      {134, 28, 12, 0x07E0, kStrip},
      {135, 18, 12, 0x2104, kWindow},
      // Slider: track 100 x 6, focused track, thumb 8 x 14.
      {140, 100, 6, 0x4208},
      {141, 100, 6, 0x001F},
      {142, 8, 14, 0xFD20},
      // A picture 24 x 24; divider caps 4 x 2 and middle 8 x 2.
      {150, 24, 24, 0xF81F},
      {151, 4, 2, 0x0000},
      {152, 8, 2, 0x7BEF},
      {153, 4, 2, 0x0000},
      // Text entry: caps 3 x 18, middle 8 x 18, focused, caret 1 x 14.
      {160, 3, 18, 0x4208},
      {161, 8, 18, 0xFFFF},
      {162, 3, 18, 0x4208},
      {163, 3, 18, 0x001F},
      {164, 8, 18, 0xFFFF},
      {165, 3, 18, 0x001F},
      {166, 1, 14, 0xF800},
      // Keyboard keys 20 x 20: normal, focused, pressed.
      {170, 20, 20, 0xBDF7},
      {171, 20, 20, 0xFFE0},
      {172, 20, 20, 0xF800},
      // Scroll arrows 10 x 10: up, up pressed, down, down pressed.
      {180, 10, 10, 0x0410},
      {181, 10, 10, 0xF800},
      {182, 10, 10, 0x0410},
      {183, 10, 10, 0xF800},
      // Spinner: arrow caps 12 x 18 and middle 8 x 18; pressed.
      {184, 12, 18, 0x8010},
      {185, 8, 18, 0xD69A},
      {186, 12, 18, 0x8010},
      {187, 12, 18, 0xF800},
      {188, 8, 18, 0xFFFF},
      {189, 12, 18, 0xF800},
      // Group frame 4 x 4 in the frame's order.
      {190, 4, 4, 0x8200},
      {191, 4, 4, 0xC300},
      {192, 4, 4, 0x8200},
      {193, 4, 4, 0xC300},
      {194, 4, 4, 0x8200},
      {195, 4, 4, 0xC300},
      {196, 4, 4, 0x8200},
      {197, 4, 4, 0xC300},
      // Soft keys 60 x 20: normal, pressed.
      {200, 60, 20, 0x39E7},
      {201, 60, 20, 0xA145},
      // Button bar: background tile 20 x 28, selection 40 x 28; icons 20 x 20.
      {210, 20, 28, 0x2104},
      {211, 40, 28, 0x05FF},
      {212, 20, 20, 0xF800},
      {213, 20, 20, 0x07E0},
      {214, 20, 20, 0x001F},
      {215, 20, 20, 0xFFE0},
      // Menu markers 8 x 8: submenu, on, off.
      {230, 8, 8, 0xFFE0},
      {231, 8, 8, 0x07E0},
      {232, 8, 8, 0x8410},
      // Full-screen menu switch: on 30 x 12, off 20 x 12; a separator 60 x 2.
      {233, 30, 12, 0x07E0},
      {234, 20, 12, 0xF800},
      {235, 60, 2, 0x8410},
      // Full-screen form: title bar tile 16 x 20, background tile 16 x 16, title button caps
      // 6 x 16 and middle 8 x 16, pressed.
      {240, 16, 20, 0x000F},
      {241, 16, 16, 0x3186},
      {242, 6, 16, 0x8C71},
      {243, 8, 16, 0xAD75},
      {244, 6, 16, 0x8C71},
      {245, 6, 16, 0xF800},
      {246, 8, 16, 0xF800},
      {247, 6, 16, 0xF800},
      // The full-screen menus' frame: corners 4 x 4, edges one pixel long (the panel's height is
      // rounded down to whole left edges).
      {250, 4, 4, 0x4208},
      {251, 1, 4, 0x8410},
      {252, 4, 4, 0x4208},
      {253, 4, 1, 0x8410},
      {254, 4, 4, 0x4208},
      {255, 1, 4, 0x8410},
      {256, 4, 4, 0x4208},
      {257, 4, 1, 0x8410},
  };
  return kArt;
}

// Built on the first call and kept for the program's life, so selectLayoutTable can hand out its
// address.
const QVFLayoutTable& GalleryLayout() {
  static const QVFLayoutTable kTable = [] {
    QVFLayoutTable t{};
    // Each entry starts with its own index as its value, so entry 37 holds 37 unless a name below
    // replaces it.
    for (int i = 0; i < QVF_LAYOUT_ENTRIES; ++i) t.entries[i] = int16_t(i);
    struct Named {
      const char* name;
      int16_t value;
    };
    const Named named[] = {{"zero", 0},
                           {"fontMetric8", 4},
                           {"fontMetric7", 4},
                           {"fontSpaceWidth", 4},
                           {"fontCharSpacing", 0},
                           {"fontLineHeight", 14},
                           {"screenHalfWidth", 120},
                           {"screenHeight", 320},
                           {"screenWidth", 240}};
    for (const Named& n : named) {
      uint8_t entry = 0;
      // A name that is not found is passed over without an error, and its entry keeps the index
      // value.
      if (vzpack::LayoutEntryByName(n.name, &entry)) t.entries[entry] = n.value;
    }
    return t;
  }();
  return kTable;
}

// Draws nothing without graphics or while the rectangle is still empty. Pressing only darkens the
// background.
void FlatMinimise::draw() {
  if (!m_graphics || (m_rect.w == 0 && m_rect.h == 0)) return;
  m_graphics->fillRect(m_rect, 0, 255, m_pressed ? 0x4000 : 0x8000);
  // A white bar near the bottom, inset by 3 on both sides. For the 16 x 16 button that startUp
  // places at (222, 2), it starts at (225, 13) and is 10 wide and 2 high.
  m_graphics->fillRect(int16_t(m_rect.x + 3), int16_t(m_rect.y + m_rect.h - 5), int16_t(m_rect.w - 6), 2, 0,
                       255, 0xFFFF);
}

// ---------------------------------------------------------------------------------------------

namespace {

template <typename T>
T* GadgetAs(CQVFForm* form, uint16_t id) {
  // Gives null when the gadget is of another class, so FillForm skips it instead of using the
  // wrong type.
  return dynamic_cast<T*>(form->getGadget(id));
}

void StyleMenus(CQVFForm* form) {
  if (form->formId() == 1004 && form->menus()) {
    // The full-screen menus' look is the program's, not the record's: a title bar with a
    // title and a back button, and dividers between text rows.
    using FS = CQVFMenuPopupFullScreen;
    QVFMenuStyle style;
    // Every word gets 0xFFFF first; the words not set below keep it.
    for (uint16_t& w : style.words) w = 0xFFFF;
    style.words[FS::kDimColour] = 0;
    style.words[FS::kTitleBar] = 240;
    style.words[FS::kTitleId] = 35;
    style.words[FS::kBackLabelId] = 14;
    style.words[FS::kBackFont] = kTitleFont;
    // Fills three slots in a row from three sprites in a row: 242 to 244 for the back button, 245
    // to 247 for its pressed look and 151 to 153 for the divider.
    for (int i = 0; i < 3; ++i) {
      style.words[FS::kBackPieces + i] = uint16_t(242 + i);
      style.words[FS::kBackPressedPieces + i] = uint16_t(245 + i);
      style.words[FS::kDivider + i] = uint16_t(151 + i);
    }
    form->menus()->setStyle(style);
  }
}

// What a record cannot hold: the items of spinners, the rows of tables and lists, keyed by
// the form record id and the gadget id (see gallery.json).
void FillForm(CQVFForm* form, uint16_t formId) {
  if (formId != 1002) return;
  if (auto* t = GadgetAs<CQVFGadgetTable>(form, 1)) {
    const char16_t* names[] = {u"Ada", u"Brook", u"Cyd", u"Dale", u"Eli", u"Fern", u"Gus", u"Hal"};
    for (uint16_t i = 0; i < 8; ++i) {
      const uint16_t row = t->addRow();
      char16_t score[8];
      // Runs from 900 down to 410 over the eight rows, so it has three digits throughout and needs
      // no padding. Row 3 gives 690, split into '6', '9' and '0'.
      const int v = 900 - 70 * i;
      score[0] = char16_t('0' + v / 100);
      score[1] = char16_t('0' + v / 10 % 10);
      score[2] = char16_t('0' + v % 10);
      score[3] = 0;
      t->setCellText(0, row, names[i], 0);
      t->setCellText(1, row, score, 0);
      // The four icons 212 to 215 repeat, so rows 0 and 4 show the same one.
      t->setCellFromResource(2, row, uint16_t(212 + i % 4), 0);
    }
  }
  if (auto* l = GadgetAs<CQVFGadgetList>(form, 2)) {
    const CQVFGadgetList::Look3 normal{120, 121, 122, 255}, pressed{123, 124, 125, 255};
    (void)l->addLabelRow(21, 0, kTextFont, u"A label row");
    (void)l->addGraphicRow(22, 1, 150, 255);
    (void)l->addButtonRow(23, 1, normal, pressed, kTextFont, u"A button", 0xFFFF);
    (void)l->addCheckboxRow(24, 0, 0xFFFF, 130, 131, 255, 4, kTextFont, u"A check box");
    (void)l->addSliderRow(25, 1, 140, 142, 255, 10);
    (void)l->addURLRow(26, 0, kTextFont, 3, 6, u"An address", u"https://example.org/", nullptr);
    // 24 and 25 are the ids given to the check box and slider rows above, which must be added
    // before their values are set.
    l->setRowValue(24, 1);
    l->setRowValue(25, 70);
  }
  if (auto* s = GadgetAs<CQVFGadgetSpinner>(form, 3)) {
    const char16_t* items[] = {u"Red", u"Orange", u"Yellow", u"Green", u"Blue", u"Indigo", u"Violet"};
    for (const char16_t* item : items) s->addItemText(item);
    QVFDropDownStyle style{};
    style.frameColour = 0x0000;
    style.frameAlpha = 255;
    style.backgroundColour = 0xFFF0;
    style.backgroundAlpha = 255;
    style.scroll = QVFScrollLook{180, 181, 182, 183, 255, 0x8410, 255, 0x2104, 255};
    s->configureDropDown(style);
    // Set last, when all seven items are in the spinner.
    s->setValue(1);
  }
}

}  // namespace

// A negative status means failure and is passed on without touching the menus.
QVStatus GalleryForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r >= 0) StyleMenus(this);  // the menus are made once the record is read
  return r;
}

// Rows and items are added when the form reports that it is open. The answer is NOTHANDLED even
// then, so the form does not claim the event.
QVStatus GalleryForm::onFormEvent(const CQVFFormEvent& event) {
  if (event.type == QVFFORM_OPENED) FillForm(this, formId());
  return QVSTATUS_NOTHANDLED;
}

// Logs the gadget id and then the code; gadget 3 with code 1 reads "control 3 1".
QVStatus GalleryForm::onControl(const CQVFControlEvent& event) {
  events.push_back("control " + std::to_string(event.id) + " " + std::to_string(event.code));
  return QVSTATUS_HANDLED;
}

// The log line holds the menu id, the code and the item id, in that order, and is written whether
// or not the item has a state to flip.
QVStatus GalleryForm::onMenu(const CQVFMenuEvent& event) {
  events.push_back("menu " + std::to_string(event.menuId) + " " + std::to_string(event.code) + " " +
                   std::to_string(event.itemId));
  // Markers and switches keep their rows open; the form flips their state.
  auto it = m_itemOn.find(event.itemId);
  // Only items already in m_itemOn are switches; others are just logged. The stored state and the
  // menu's flag change together, so they stay in step.
  if (event.code == QVFMENU_CHOSEN && it != m_itemOn.end() && menus()) {
    it->second = !it->second;
    menus()->setItemFlags(event.itemId, it->second ? QVFITEM_ON : 0);
  }
  return QVSTATUS_HANDLED;
}

// ---------------------------------------------------------------------------------------------

GalleryApp::GalleryApp() = default;
// Runs even when the owner has already shut the application down, so shutDown must stand a second
// call; resetting an empty pointer does nothing.
GalleryApp::~GalleryApp() { (void)shutDown(); }

// Answers the number of modes; a null table asks for that count alone. The array is static, so the
// pointer stays valid. Its mode code 68 must match the one in selectLayoutTable and in the mode
// list startUp stores, and 240 x 320 the screen size in GalleryLayout.
uint16_t GalleryApp::getScreenModes(const QVScreenMode** table) {
  static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
  if (table) *table = kModes;
  return 1;
}

const QVFLayoutTable* GalleryApp::selectLayoutTable(uint16_t modeCode) {
  return modeCode == 68 ? &GalleryLayout() : nullptr;
}

// The framework's own factories come first; a failure there stops before GalleryForm is added
// under its type name.
QVStatus GalleryApp::registerFactories() {
  const QVStatus r = CQVFApplication::registerFactories();
  if (r < 0) return r;
  return addTypeFactory(GalleryForm::kTypeName, [] { return static_cast<CQVFObject*>(new GalleryForm); });
}

// The steps depend on each other: the resources must be registered before the framework starts,
// graphics() is used only after that, and the font manager comes once the font sets are loaded. A
// failure leaves its reason in m_error.
QVStatus GalleryApp::startUp() {
  Content content;
  if (!LoadContent(&content, &m_error)) return QVSTATUS_FAILED;
  // A bare pointer until addSource takes it over, so the font failure below has to delete it by
  // hand. LoadContent runs earlier, where there is nothing to free yet.
  auto* source = new vzgfx::MemorySource;
  source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
  for (const Record& r : content.records) source->put(r.type, r.id, r.bytes);
  for (const auto& [id, text] : content.strings)
    source->put(QVRES_ASTR, id, std::vector<uint8_t>(text.begin(), text.end() + 1));
  std::vector<vzpack::BlobInput> art;
  for (const Art& a : GalleryArt()) art.push_back({a.id, Picture(a)});
  source->put(CQVFResourceManager::kBlobSetType, kArtSet, vzgfx::SetOf(art));
  struct FontSpec {
    const char* face;
    int size;
    uint16_t base, set, colour;
  };
  // The two fonts share the size and differ in face, first sprite id, set and ink. Each goes into
  // a set of its own, apart from the art.
  for (const FontSpec& f : {FontSpec{kDejaVu, 11, kTextFont, kTextFontSet, kTextInk},
                            FontSpec{kDejaVuBold, 11, kTitleFont, kTitleFontSet, kTitleInk}}) {
    vzpack::FontGenOptions fo;
    fo.facePath = f.face;
    fo.pixelSize = f.size;
    fo.baseId = f.base;
    fo.colour = f.colour;
    std::vector<uint8_t> font;
    if (vzpack::FontGenerate(fo, &font, &m_error) != 0) {
      delete source;
      return QVSTATUS_FAILED;
    }
    source->put(CQVFResourceManager::kBlobSetType, f.set, font);
  }
  // Ownership passes to the resource manager here, so source must not be used past this call.
  if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) != QVSTATUS_OK)
    return m_error = "the resource source was refused", QVSTATUS_FAILED;

  QVStatus r = CQVFApplication::startUp();
  if (r < 0) return m_error = "the framework did not start: " + std::to_string(r), r;
  // The art and both fonts are loaded alike; the message names the set that failed, so "sprite set
  // 2" means the text font.
  for (uint16_t set : {kArtSet, kTextFontSet, kTitleFontSet})
    if ((r = graphics()->loadBlobSet(set, 0, 0)) < 0)
      return m_error = "sprite set " + std::to_string(set) + " did not load", r;
  m_fonts = std::make_unique<CQVFFontManager>(this);
  if ((r = m_fonts->setCharacterSet(vzpack::kGameCharacterSet)) < 0) return m_error = "no character set", r;
  // The framework gets a plain pointer while m_fonts keeps ownership, as with the minimise button
  // below. shutDown relies on that.
  setFontManager(m_fonts.get());
  m_minimiseButton = std::make_unique<FlatMinimise>(this);
  // Ends at x 238, two pixels from the right edge of the 240-pixel screen and two from the top.
  m_minimiseButton->setRect(222, 2, 16, 16);
  setMinimise(m_minimiseButton.get());
  return 0;
}

// The framework goes down first, while the button and fonts still exist. Then each pointer it
// holds is cleared before the object is freed; the other order would leave it pointing at freed
// memory for a moment. The answer is the framework's own status.
QVStatus GalleryApp::shutDown() {
  const QVStatus r = CQVFApplication::shutDown();
  setMinimise(nullptr);
  m_minimiseButton.reset();
  setFontManager(nullptr);
  m_fonts.reset();
  return r;
}

// Answers null before the user interface exists or when the form does not open. Any status other
// than 0 counts as failure here, unlike the tests for negative values in startUp.
GalleryForm* GalleryApp::openGalleryForm(uint16_t formId) {
  if (!ui() || !ui()->forms()) return nullptr;
  auto* form = new GalleryForm;
  if (ui()->forms()->openForm(formId, form, 0) != 0) return nullptr;
  return form;
}

}  // namespace vzgallery
