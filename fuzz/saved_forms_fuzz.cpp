// Saved forms: the input is up to four 'Afrm' records (split at "#AFRM#"), written as records
// 0, 1, ... of a user's save database and restored into the form stack of a started
// application. The first byte chooses a form to keep (bits 0-1), whether the database goes
// afterwards (bit 2), whether what comes back is saved again (bit 3), and whether the records
// first have their check values put right (bit 4) and take the handler's language (bit 5), so
// that most inputs reach the state readers behind those checks. Forms 1 to 3 are built from
// fixed 'aFRM' records (no gadget; labels and a graphic; nested groups); the restored stack is
// ticked, drawn and closed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/qv_bytes.h"
#include "base/qv_pdb_layout.h"
#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_database_format.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "fuzz/fz_framework.h"
#include "fuzz/fz_support.h"
#include "platform/qv_file.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_database.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
constexpr const char* kName = "FuzzVantaro-Save";

// Stands in for a label or graphic gadget while the framework has none: the base state and a
// text of its own (u16 length, then the units), as the widgets store theirs.
class PlainGadget : public CQVFGadget {
 public:
  explicit PlainGadget(const char* typeName) { setName(typeName); }
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    const QVStatus r = CQVFGadget::initialise(desc);
    if (r < 0) return r;
    if (desc) takeCommon(*desc);
    return 0;
  }
  QVStatus serialise(QVStream* s) override {
    uint16_t length = 0;
    if (QVStreamDirection(s) != 1)
      while (m_text && m_text[length]) ++length;
    QVStatus r = QVStreamSerialiseU16(s, &length, 1);
    if (r >= 0 && length) {
      std::unique_ptr<WCHAR[]> text(new WCHAR[length + 1u]);
      if (QVStreamDirection(s) != 1) std::memcpy(text.get(), m_text, length * sizeof(WCHAR));
      r = QVStreamSerialiseChars(s, length, text.get(), 1);
      text[length] = 0;
      if (r >= 0 && QVStreamDirection(s) == 1) setText(text.get());
    }
    if (r < 0) return r;
    return CQVFGadget::serialise(s);
  }
};

class FuzzForm : public CQVFForm {
 public:
  FuzzForm(const char* typeName, bool anyLanguage) {
    setName(typeName);
    m_restoreAnyLanguage = anyLanguage ? 1 : 0;
  }
  QVStatus serialise(QVStream* s) override {
    QVStatus r = QVStreamSerialiseU16(s, &m_score, 1);
    if (r >= 0) r = QVStreamSerialiseBytes(s, sizeof m_tag, m_tag, 2);
    return r == QVSTATUS_BADVERSION ? QVStatus(0) : r;
  }

 private:
  uint16_t m_score = 0;
  uint8_t m_tag[6] = {};
};

class RawForm : public CQVFForm {
 public:
  RawForm() { setName("frmRaw"); }
  uint16_t customStateSize() override { return 9; }
  QVStatus saveCustomState(uint8_t* buffer, uint16_t size, uint16_t position, CQVFDatabase* db) override {
    return db->putBlock(buffer, size, position, m_block, sizeof m_block);
  }
  QVStatus loadCustomState(uint8_t* buffer, uint16_t size, uint16_t position, CQVFDatabase* db) override {
    return db->getBlock(m_block, buffer, size, position, sizeof m_block);
  }

 private:
  uint8_t m_block[9] = {};
};

class FuzzApp : public fz::ModeApp {
 public:
  QVStatus registerFactories() override {
    QVStatus r = CQVFApplication::registerFactories();
    if (r < 0) return r;
    static const QVFFactoryEntry kForms[] = {
        {"frmFuzz", [] { return static_cast<CQVFObject*>(new FuzzForm("frmFuzz", false)); }},
        {"frmAny", [] { return static_cast<CQVFObject*>(new FuzzForm("frmAny", true)); }},
        {"frmRaw", [] { return static_cast<CQVFObject*>(new RawForm); }},
        {nullptr, nullptr},
    };
    r = addTypeFactories(kForms);
    // The framework's own label and graphic when it has them, else the stand-in.
    if (r >= 0 && !findTypeFactory("gdtLbl"))
      r = addTypeFactory("gdtLbl", [] { return static_cast<CQVFObject*>(new PlainGadget("gdtLbl")); });
    if (r >= 0 && !findTypeFactory("gdtGrphc"))
      r = addTypeFactory("gdtGrphc", [] { return static_cast<CQVFObject*>(new PlainGadget("gdtGrphc")); });
    return r;
  }
};

// ---- The 'aFRM' records of forms 1 to 3 ------------------------------------------------------

void Header(QVByteWriter& w, uint16_t id, uint8_t type, uint16_t x, uint16_t y) {
  w.u16be(id);
  w.u8(type);
  w.u8(0);
  w.u16be(0);
  w.u16be(x);
  w.u8(0);
  w.u16be(0);
  w.u16be(y);
  w.u8(0);
  for (int i = 0; i < 4; ++i) w.u16be(0xFFFF);
}

void Label(QVByteWriter& w, uint16_t id, uint16_t x, uint16_t y) {
  Header(w, id, 3, x, y);
  w.u16be(0xFFFF);  // no text
  w.u16be(30);
  w.u16be(10);
  w.u16be(0);
}

void Graphic(QVByteWriter& w, uint16_t id, uint16_t x, uint16_t y) {
  Header(w, id, 7, x, y);
  w.u16be(0xFFFF);
  w.u8(255);
  w.u16be(12);
  w.u16be(12);
}

// A group of the children written by fill (count of them), 100 wide, fitted height.
template <class Fill>
void Group(QVByteWriter& w, uint16_t id, uint16_t y, uint16_t count, Fill fill) {
  Header(w, id, 14, 0, y);
  for (int i = 0; i < 8; ++i) w.u16be(0xFFFF);
  w.u8(0);
  w.u16be(0xFFFF);
  w.u8(0);
  w.u16be(0xFFFF);
  w.u8(0);
  w.zeros(3);
  w.u16be(100);
  w.u16be(0xFFFF);
  w.u16be(count);
  fill(w);
}

std::vector<uint8_t> FormRecord(uint16_t focusId, uint16_t count, const std::vector<uint8_t>& gadgets) {
  QVByteWriter w;
  for (int i = 0; i < 8; ++i) w.u16be(0xFFFF);  // frame
  w.u8(255);
  for (int i = 0; i < 3; ++i) w.u16be(0xFFFF);  // title bar
  w.u8(255);
  w.u16be(0xFFFF);  // title font
  w.u8(255);
  w.u16be(0xFFFF);  // title
  w.u8(255);
  w.zeros(3);
  w.u8(255);
  w.zeros(3);
  w.u16be(200);     // width
  w.u16be(200);     // height
  w.u16be(0xFFFF);  // menu
  w.u16be(0);       // flags
  w.u16be(0xFFFF);  // padding
  w.u16be(focusId);
  w.u16be(count);
  w.bytes(gadgets.data(), gadgets.size());
  return w.buffer();
}

std::vector<uint8_t> LabelsForm() {
  QVByteWriter g;
  Label(g, 1, 0, 0);
  Graphic(g, 2, 40, 0);
  Label(g, 3, 0, 20);
  return FormRecord(1, 3, g.buffer());
}

std::vector<uint8_t> GroupsForm() {
  QVByteWriter g;
  Label(g, 1, 0, 0);
  Group(g, 10, 20, 2, [](QVByteWriter& w) {
    Label(w, 11, 0, 0);
    Group(w, 20, 20, 1, [](QVByteWriter& v) { Graphic(v, 21, 0, 0); });
  });
  return FormRecord(11, 2, g.buffer());
}

struct World {
  FuzzApp app;
  std::unique_ptr<fz::FixedFonts> fonts;
  bool ready = false;

  World() {
    (void)fz::SaveDir();
    HWND window = fz::OpenWindow(240, 320);
    if (!window) return;
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() != QVSTATUS_OK) return;
    QVGetResourceManager()->reset();
    auto source = std::make_unique<fz::MemorySource>();
    source->put(QVRES_AGML, 0, {0x00, 68, 0, 0, 0, 0, 0, 0, 0, 0});
    source->put(QVF_FORM_RECORD_TYPE, 1, FormRecord(0xFFFF, 0, {}));
    source->put(QVF_FORM_RECORD_TYPE, 2, LabelsForm());
    source->put(QVF_FORM_RECORD_TYPE, 3, GroupsForm());
    if (QVGetResourceManager()->addSource(std::move(source)) != QVSTATUS_OK) return;
    if (app.startUp() != 0 || !app.ui()) return;
    fonts = std::make_unique<fz::FixedFonts>(&app);
    if (fonts->setCharacterSet(u"A") != 0) return;
    app.setFontManager(fonts.get());
    ready = true;
  }
};

World& TheWorld() {
  static World* world = new World;  // lives as long as the process
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  if (!world.ready || size < 1) return 0;
  CQVFFormHandler* forms = world.app.ui()->forms();
  const uint8_t control = data[0];
  std::vector<std::vector<uint8_t>> records = fz::Split(data + 1, size - 1, "#AFRM#", 4);
  for (auto& r : records) {
    if ((control & 0x20) && r.size() >= 20) QVPutU16BE(r.data() + 18, forms->language());
    if ((control & 0x10) && r.size() >= 4) QVPutU32BE(r.data(), QVRecordChecksum(r.data(), r.size()));
  }

  QVPdbImage image;
  image.resource = true;
  char16_t name[QVPDB_NAME_SIZE] = {};
  for (size_t i = 0; kName[i]; ++i) name[i] = char16_t(kName[i]);
  QVPdbSetName(&image.header, name);
  image.header.attributes = QVPDB_ATTRIBUTES_RESOURCE;
  image.header.version = 1;
  image.header.type = QV_FOURCC('U', 'S', 'E', 'R');
  image.header.creator = kCreator;
  for (size_t i = 0; i < records.size(); ++i) {
    QVPdbImageEntry e;
    e.type = QV_FOURCC('A', 'f', 'r', 'm');
    e.id = uint16_t(i);
    e.data = records[i];
    image.entries.push_back(std::move(e));
  }
  std::vector<uint8_t> file;
  if (QVPdbBuildImage(image, &file) != QVSTATUS_OK) return 0;
  fz::ClearSaveDir();
  if (!fz::WriteFile(fz::SaveDir() + "/" + kName + ".pdb", file.data(), file.size())) return 0;

  const uint16_t keep = (control & 3) == 0 ? uint16_t(0xFFFF) : uint16_t(control & 3);
  const QVStatus r = forms->restoreAll(kCreator, kName, (control & 4) != 0, keep);
  fz::Keep(uint32_t(r));
  forms->tick();
  world.app.graphics()->requestFullRedraw();
  world.app.drawFrame();
  // Whatever was restored saves again.
  if (forms->formCount() && (control & 8)) fz::Keep(uint32_t(forms->saveAll(kCreator, kName)));
  forms->closeAll();
  forms->tick();
  return 0;
}
