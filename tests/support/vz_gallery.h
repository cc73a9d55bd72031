// The framework gallery: a small application on the framework alone (no game code) that shows
// every gadget and every menu kind. Mode 68 only, its own 240x320 layout table made from the
// packing tool's entry names, its own font manager over fonts rasterised from DejaVu, a flat
// minimise button, flat-coloured art made here, and forms and menus written as JSON in
// tests/qvf/gallery/gallery.json and packed with the tool's library. Each form is a
// GalleryForm, which fills in what a record cannot hold (spinner items, table rows, list rows).
//
// The JSON's "items" are manifest items ({"kind": "form"} / {"kind": "menu"}), so they paste
// into a manifest as they are; WriteGalleryRecords writes every packed record to a folder (one
// file a record), which makes seeds for the form and menu readers' fuzz targets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_ui.h"

class CQVResourceSource;

namespace vzgallery {

// The gallery's fonts: dark text and white bold text (font base ids).
constexpr uint16_t kTextFont = 1000;
constexpr uint16_t kTitleFont = 1200;
// Their inks (RGB565), colours no art of the gallery uses, so the rows that hold text can be
// found in a picture.
constexpr uint16_t kTextInk = 0x0861;
constexpr uint16_t kTitleInk = 0xFFDF;

// One packed record of the gallery.
struct Record {
  uint32_t type;  // 'aFRM' or 'aMNU'
  uint16_t id;
  std::vector<uint8_t> bytes;
};

// The gallery's JSON as packed records, with its strings (id -> Windows-1252 text).
struct Content {
  std::vector<Record> records;
  std::map<uint16_t, std::string> strings;
};

// Reads tests/qvf/gallery/gallery.json (or the file at path) and packs every item with
// VZFormFromJson / VZMenuFromJson; false with the tool's message.
[[nodiscard]] bool LoadContent(Content* out, std::string* err, const std::string& path = "");
// Writes every record of the gallery to folder as aFRM_<id>.bin and aMNU_<id>.bin (the
// folder must exist); false with a message. The fuzz targets' seeds are made with it.
[[nodiscard]] bool WriteGalleryRecords(const std::string& folder, std::string* err);

// The flat art, keyed by blob id: (width, height, RGB565 colour, pattern). Patterns: kSolid;
// kWindow, a 2-pixel border of the colour round a transparent middle (a slide switch's frame);
// kStrip, a switch's strip: the colour on the left, a white 8-pixel knob, red on the right.
enum ArtPattern : uint8_t { kSolid, kWindow, kStrip };
struct Art {
  uint16_t id;
  int w, h;
  uint16_t colour;
  ArtPattern pattern = kSolid;
};
const std::vector<Art>& GalleryArt();

// The layout table: entry n is n pixels for the entries without a name, and the named
// entries (by the tool's names) the gallery's values.
const QVFLayoutTable& GalleryLayout();

// The minimise button drawn as a flat square with a bar, darker while pressed.
class FlatMinimise : public CQVFMinimise {
 public:
  using CQVFMinimise::CQVFMinimise;
  void draw() override;
};

// A form of the gallery: fills the spinner, table and list of its record when it opens.
class GalleryForm : public CQVFForm {
 public:
  static constexpr const char* kTypeName = "galForm";
  GalleryForm() { setName(kTypeName); }
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

  std::vector<std::string> events;  // "control <id> <code>", "menu <id> <code> <item>"

 private:
  // The state of the marker and switch items of the gallery's menus, by command id.
  std::map<uint16_t, bool> m_itemOn{{41, true}, {50, false}, {51, true}, {110, true}, {111, false}};
};

// The application. startUp puts the gallery's content into a memory resource source (the
// core's resource manager must be empty), starts the framework, loads the art and the fonts,
// and makes the font manager and the minimise button.
class GalleryApp : public CQVFApplication {
 public:
  GalleryApp();
  ~GalleryApp() override;
  uint16_t getScreenModes(const QVScreenMode** table) override;
  const QVFLayoutTable* selectLayoutTable(uint16_t modeCode) override;
  [[nodiscard]] QVStatus registerFactories() override;
  [[nodiscard]] QVStatus startUp() override;
  [[nodiscard]] QVStatus shutDown() override;

  // Opens a GalleryForm of the record id over the stack; null when the open fails.
  GalleryForm* openGalleryForm(uint16_t formId);
  // The start-up's last failure in words.
  const std::string& error() const { return m_error; }

 private:
  std::unique_ptr<CQVFFontManager> m_fonts;
  std::unique_ptr<FlatMinimise> m_minimiseButton;
  std::string m_error;
};

}  // namespace vzgallery
