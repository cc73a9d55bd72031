// Saved forms: the open stack written into a user's save database as 'Afrm' records and
// restored from it. A stack of test forms with test gadgets (state of every field kind the
// stream has) saves, restores and saves again to the same bytes; a hand-written record reads
// and equals what a save writes; damaged, renamed, recounted, cut and foreign-language
// records and the kept form end as they should; the version retries; and a save that fails
// anywhere leaves the previous save file exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "base/qv_pdb_layout.h"
#include "core/qv_checksum.h"
#include "core/qv_database_format.h"
#include "core/qv_system.h"
#include "platform/qv_file.h"
#include "qvf/qvf_database.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

using namespace vzform;

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
constexpr uint32_t kUser = QV_FOURCC('U', 'S', 'E', 'R');
constexpr uint32_t kAfrm = QV_FOURCC('A', 'f', 'r', 'm');
constexpr const char* kDb = "AnnVantaro-Save";

// ---- Test gadgets ---------------------------------------------------------------------------

// A label-record box whose state holds one field of every kind the stream has: a byte array,
// a 16-bit array, a 32-bit value, a field of bytes, a field of units, a stream text (always
// stored empty), and a text of its own as a u16 length and that many units (stored
// unterminated, as the widgets store theirs), then the base's visible flag.
class FieldGadget : public BoxGadget {
 public:
  explicit FieldGadget(const char* typeName = "gdtLbl") : BoxGadget(typeName) {}
  QVStatus serialise(QVStream* s) override {
    QVStatus r = QVStreamSerialise8(s, bytes, 3, 1);
    if (r >= 0) r = QVStreamSerialise16(s, words, 2, 1);
    if (r >= 0) r = QVStreamSerialiseU32(s, &m_value, 1);
    if (r >= 0) r = QVStreamSerialiseBytes(s, sizeof raw, raw, 1);
    if (r >= 0) r = QVStreamSerialiseChars(s, 3, units, 1);
    if (r >= 0) r = QVStreamSerialiseString(s, &note, 1);
    if (r >= 0) r = serialiseText(s);
    if (r < 0) return r;
    return CQVFGadget::serialise(s);
  }
  ~FieldGadget() override { delete[] note; }

  uint8_t bytes[3] = {0, 0, 0};
  uint16_t words[2] = {0, 0};
  uint8_t raw[4] = {0, 0, 0, 0};
  WCHAR units[3] = {0, 0, 0};
  WCHAR* note = nullptr;

 private:
  QVStatus serialiseText(QVStream* s) {
    uint16_t length = 0;
    if (QVStreamDirection(s) != 1)
      while (m_text && m_text[length]) ++length;
    QVStatus r = QVStreamSerialiseU16(s, &length, 1);
    if (r < 0 || length == 0) {
      if (r >= 0 && QVStreamDirection(s) == 1) setText(nullptr);
      return r;
    }
    if (QVStreamDirection(s) != 1) return QVStreamSerialiseChars(s, length, m_text, 1);
    // Read into a terminated temporary: the stored units carry no terminator.
    std::unique_ptr<WCHAR[]> text(new WCHAR[length + 1u]);
    r = QVStreamSerialiseChars(s, length, text.get(), 1);
    if (r < 0) return r;
    text[length] = 0;
    setText(text.get());
    return 0;
  }
};

// ---- Test forms -----------------------------------------------------------------------------

// A form with a state of its own (u16 and u32 through serialise), logging its events; its
// read can be made to fail with a status (counting the versions it was read at).
class StateForm : public LogForm {
 public:
  explicit StateForm(const char* typeName = "frmState", bool anyLanguage = false) : LogForm(typeName) {
    setName(typeName);
    m_restoreAnyLanguage = anyLanguage ? 1 : 0;
  }
  QVStatus serialise(QVStream* s) override {
    if (QVStreamDirection(s) == 1) {
      readVersions.push_back(s->version);
      if (failRead && s->version >= failFrom) return failRead;
    }
    if (QVStreamDirection(s) == 2 && failWrite) return failWrite;
    QVStatus r = QVStreamSerialiseU16(s, &score, 1);
    if (r >= 0) r = QVStreamSerialiseU32(s, &clock, 1);
    return r;
  }
  uint16_t score = 0;
  uint32_t clock = 0;
  QVStatus failRead = 0;
  uint16_t failFrom = 0;  // versions at or above this fail the read
  QVStatus failWrite = 0;
  std::vector<uint16_t> readVersions;
};

// A form whose own state is a raw block of a chosen size, filled with a counting pattern.
class RawForm : public LogForm {
 public:
  RawForm() : LogForm("frmRaw") { setName("frmRaw"); }
  uint16_t customStateSize() override { return rawSize; }
  QVStatus saveCustomState(uint8_t* buffer, uint16_t size, uint16_t position, CQVFDatabase* db) override {
    std::vector<uint8_t> block(rawSize);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(seed + i);
    return db->putBlock(buffer, size, position, block.data(), rawSize);
  }
  QVStatus loadCustomState(uint8_t* buffer, uint16_t size, uint16_t position, CQVFDatabase* db) override {
    loaded.assign(rawSize, 0);
    return db->getBlock(loaded.data(), buffer, size, position, rawSize);
  }
  uint16_t rawSize = 5;
  uint8_t seed = 0x40;
  std::vector<uint8_t> loaded;
};

CQVFObject* NewFieldGadget() { return new FieldGadget("gdtLbl"); }
CQVFObject* NewGraphicGadget() { return new FieldGadget("gdtGrphc"); }
CQVFObject* NewStateForm() { return new StateForm("frmState"); }
CQVFObject* NewAnyForm() { return new StateForm("frmAny", true); }
CQVFObject* NewRawForm() { return new RawForm; }
// The read failure the next restored state form is made with (its hooks run before reading).
QVStatus g_nextFailRead = 0;
uint16_t g_nextFailFrom = 0;
CQVFObject* NewFailingForm() {
  auto* f = new StateForm("frmFail");
  f->failRead = g_nextFailRead;
  f->failFrom = g_nextFailFrom;
  return f;
}

// An application whose test factories come before the framework's own, so these names always
// make the test objects.
class SaveApp : public FormApp {
 public:
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kTest[] = {
        {"gdtLbl", NewFieldGadget}, {"gdtGrphc", NewGraphicGadget}, {"frmState", NewStateForm},
        {"frmAny", NewAnyForm},     {"frmRaw", NewRawForm},         {"frmFail", NewFailingForm},
        {nullptr, nullptr},
    };
    const QVStatus r = addTypeFactories(kTest);
    if (r < 0) return r;
    return CQVFApplication::registerFactories();
  }
};

// ---- Records and files ----------------------------------------------------------------------

// The gadget records of the test forms: two labels, then a group with a label and a graphic.
std::vector<uint8_t> GraphicRecord(uint16_t id, Axis x, Axis y) {
  QVByteWriter b;
  Header(b, id, 7, x, y);
  b.u16be(0xFFFF);  // blob
  b.u8(255);        // alpha
  b.u16be(12);      // width
  b.u16be(12);      // height
  return b.buffer();
}

FormSpec StackForm() {
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 3;
  s.gadgets = Join(
      {Label(1, At(0), At(0)), Label(2, At(20), At(0)),
       Group(10, At(0), At(40), GroupSpec{}, {Label(11, At(0), At(0)), GraphicRecord(12, At(20), At(0))})});
  return s;
}

FormSpec EmptyForm() { return FormSpec{}; }

std::string SavePath(const vztest::ScopedTestDirs& dirs) { return dirs.saveDir() + "/" + kDb + ".pdb"; }

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::string name;
  QVFindHandle* h = QVFindFirstFile(folder, "", &name);
  if (!h) return names;
  do names.push_back(name);
  while (QVFindNextFile(h, &name));
  QVFindClose(h);
  return names;
}

// The 'Afrm' records of a save file by id, read from its bytes without the runtime's wrapper.
std::vector<std::vector<uint8_t>> ReadRecords(const std::string& path) {
  std::vector<uint8_t> file;
  if (!QVReadWholeFile(path, &file)) return {};
  QVPdbImage image;
  if (QVPdbParseImage(file.data(), file.size(), &image) != QVSTATUS_OK) return {};
  std::vector<std::vector<uint8_t>> out;
  for (uint16_t id = 0;; ++id) {
    bool found = false;
    for (const auto& e : image.entries)
      if (e.type == kAfrm && e.id == id) {
        out.push_back(e.data);
        found = true;
      }
    if (!found) return out;
  }
}

// Writes a save file holding the records as 'Afrm' 0, 1, ...
void WriteRecords(const std::string& path, const std::vector<std::vector<uint8_t>>& records) {
  QVPdbImage image;
  image.resource = true;
  char16_t name[QVPDB_NAME_SIZE] = {};
  for (size_t i = 0; kDb[i]; ++i) name[i] = char16_t(kDb[i]);
  QVPdbSetName(&image.header, name);
  image.header.attributes = QVPDB_ATTRIBUTES_RESOURCE;
  image.header.version = 1;
  image.header.type = kUser;
  image.header.creator = kCreator;
  for (size_t i = 0; i < records.size(); ++i) {
    QVPdbImageEntry e;
    e.type = kAfrm;
    e.id = uint16_t(i);
    e.data = records[i];
    image.entries.push_back(e);
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(QVPdbBuildImage(image, &bytes), QVSTATUS_OK);
  ASSERT_TRUE(QVWriteWholeFile(path, bytes.data(), bytes.size()));
}

// Stores a new check value after a test changed a record on purpose.
void Reseal(std::vector<uint8_t>* record) {
  const uint32_t check = QVRecordChecksum(record->data(), record->size());
  QVPutU32BE(record->data(), check);
}

// ---- Fixture ----------------------------------------------------------------------------------

class SavedForms : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_log = &log;
    g_nextFailRead = 0;
    g_nextFailFrom = 0;
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A"), 0);
    app.setFontManager(fonts.get());
    ASSERT_NE(app.ui(), nullptr);
    PutForm(1, StackForm());
    PutForm(2, EmptyForm());
    PutForm(3, EmptyForm());
  }
  void TearDown() override {
    QVFileSetFaultHook(nullptr, nullptr);
    g_log = nullptr;
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();  // always answers 0
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  CQVFFormHandler* forms() { return app.ui()->forms(); }
  void PutForm(uint16_t id, const FormSpec& form) { source->put(QVF_FORM_RECORD_TYPE, id, FormRecord(form)); }
  template <class F>
  F* OpenAs(uint16_t id, F* form) {
    const QVStatus r = forms()->openForm(id, form, 0);
    EXPECT_EQ(r, 0) << "form " << id;
    return r == 0 ? form : nullptr;
  }
  void CloseEverything() {
    forms()->closeAll();
    forms()->tick();
    ASSERT_EQ(forms()->formCount(), 0u);
  }

  // Form 1 (a state form with every gadget kind set), form 2 (a raw block), and a closing
  // form 3 on top, which the save passes over.
  void OpenStack() {
    auto* a = OpenAs(1, new StateForm);
    a->score = 0xBEEF;
    a->clock = 0x01020304;
    auto* g1 = static_cast<FieldGadget*>(a->getGadget(1));
    auto* g11 = static_cast<FieldGadget*>(a->getGadget(11));
    auto* g12 = static_cast<FieldGadget*>(a->getGadget(12));
    ASSERT_TRUE(g1 && g11 && g12);
    const uint8_t bytes[3] = {1, 2, 3};
    std::memcpy(g1->bytes, bytes, 3);
    g1->words[0] = 0x1234;
    g1->words[1] = 0xFEDC;
    g1->setValue(0xA1B2C3D4);
    const uint8_t raw[4] = {'r', 'a', 'w', 0};
    std::memcpy(g1->raw, raw, 4);
    g1->units[0] = u'x';
    g1->units[1] = 0x20AC;
    g1->units[2] = u'z';
    g1->setText(u"Hello");
    g11->setText(u"inner");
    g11->setValue(7);
    g12->setVisibleFlag(false);
    a->gadgets()->setFocus(11);
    auto* b = OpenAs(2, new RawForm);
    b->rawSize = 6;
    OpenAs(3, new StateForm)->close();
  }

  QVStatus Save() { return forms()->saveAll(kCreator, kDb); }
  QVStatus Restore(bool deleteAfterwards = false, uint16_t keep = 0xFFFF) {
    return forms()->restoreAll(kCreator, kDb, deleteAfterwards, keep);
  }

  vztest::ScopedTestDirs dirs{"frmsave"};
  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  SaveApp app;
  std::unique_ptr<TestFonts> fonts;
  std::vector<std::string> log;
};

// The hand-written record of form 2 (an empty 'aFRM') as a state form with score 0x0102 and
// clock 0x0A0B0C0D, opened with parameter 0 and no menu, in the handler's language.
std::vector<uint8_t> HandWrittenRecord(uint16_t language) {
  std::vector<uint8_t> r = {
      0,
      0,
      0,
      0,  // check value, sealed below
      0x00,
      0x04,  // stream version 4
      0x00,
      0x02,  // form id 2
      'f',
      'r',
      'm',
      'S',
      't',
      'a',
      't',
      'e',
      0,
      0,  // type name
      uint8_t(language >> 8),
      uint8_t(language),  // language
      0x01,               // gadget handler: visible
      0x00,
      0x00,  //   no children
      0xFF,
      0xFF,  //   no focus
      0x00,
      0x00,  //   the title, stored empty
      0xFF,
      0xFF,  // no menu
      0x00,
      0x00,
      0x00,
      0x00,  // open parameter
      0x01,
      0x02,
      0x0A,
      0x0B,
      0x0C,
      0x0D,  // the form's own state
  };
  Reseal(&r);
  return r;
}

}  // namespace

// ---- Round trip -------------------------------------------------------------------------------

TEST_F(SavedForms, AStackSavesRestoresAndSavesAgainToTheSameBytes) {
  OpenStack();
  log.clear();
  ASSERT_EQ(Save(), 0);
  // Events 5 then 6 reach every open form bottom first, the closing one included.
  EXPECT_EQ(log, (std::vector<std::string>{"frmState ev 5", "frmRaw ev 5", "frmState ev 5", "frmState ev 6",
                                           "frmRaw ev 6", "frmState ev 6"}));
  const auto first = ReadRecords(SavePath(dirs));
  ASSERT_EQ(first.size(), 2u) << "the closing form takes no record and no id";
  EXPECT_EQ(Listing(dirs.saveDir()), (std::vector<std::string>{std::string(kDb) + ".pdb"}));

  // The header of each record: check value, version 4, form id, type name, language.
  for (size_t i = 0; i < first.size(); ++i) {
    QVByteReader in(first[i].data(), first[i].size());
    EXPECT_EQ(in.u32be(), QVRecordChecksum(first[i].data(), first[i].size())) << i;
    EXPECT_EQ(in.u16be(), 4) << i;
    EXPECT_EQ(in.u16be(), i + 1) << i;
    char name[10];
    ASSERT_TRUE(in.bytes(name, 10));
    EXPECT_STREQ(name, i == 0 ? "frmState" : "frmRaw");
    EXPECT_EQ(in.u16be(), forms()->language());
  }
  // The raw block's size is part of the record's: 20 + 7 (handler) + 6 (menu, parameter) + 6.
  EXPECT_EQ(first[1].size(), 39u);

  CloseEverything();
  log.clear();
  ASSERT_EQ(Restore(), 0);
  // Each form opens as usual (the first focusable gadget takes the focus, event 9), then its
  // state is read between events 7 and 8 (the saved focus, event 9 again).
  EXPECT_EQ(log, (std::vector<std::string>{"frmState ev 9", "frmState ev 0", "frmState ev 2", "frmState ev 7",
                                           "frmState ev 9", "frmState ev 8", "frmRaw ev 0", "frmState ev 3",
                                           "frmRaw ev 2", "frmRaw ev 7", "frmRaw ev 8"}));
  ASSERT_EQ(forms()->formCount(), 2u);
  auto* a = static_cast<StateForm*>(forms()->bottomForm());
  auto* b = static_cast<RawForm*>(forms()->topForm());
  EXPECT_EQ(a->formId(), 1);
  EXPECT_EQ(b->formId(), 2);
  EXPECT_EQ(a->score, 0xBEEF);
  EXPECT_EQ(a->clock, 0x01020304u);
  EXPECT_EQ(b->loaded, (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43, 0x44}))
      << "a new form's own block has the size it declares (5), not the saved form's";
  auto* g1 = static_cast<FieldGadget*>(a->getGadget(1));
  auto* g11 = static_cast<FieldGadget*>(a->getGadget(11));
  auto* g12 = static_cast<FieldGadget*>(a->getGadget(12));
  ASSERT_TRUE(g1 && g11 && g12);
  EXPECT_EQ(std::vector<uint8_t>(g1->bytes, g1->bytes + 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(g1->words[0], 0x1234);
  EXPECT_EQ(g1->words[1], 0xFEDC);
  EXPECT_EQ(g1->getValue(), 0xA1B2C3D4u);
  EXPECT_EQ(std::memcmp(g1->raw, "raw", 4), 0);
  EXPECT_EQ(std::u16string(g1->units, 3), (std::u16string{u'x', char16_t(0x20AC), u'z'}));
  EXPECT_EQ(g1->note, nullptr) << "a stream text is always stored empty";
  EXPECT_EQ(std::u16string(g1->getText()), u"Hello");
  EXPECT_EQ(std::u16string(g11->getText()), u"inner");
  EXPECT_EQ(g11->getValue(), 7u);
  EXPECT_FALSE(g12->visible());
  EXPECT_TRUE(g11->visible());
  EXPECT_EQ(a->gadgets()->focusedId(), 11) << "the saved focus, inside the group";
  EXPECT_EQ(a->focusEvents.back(), 11);

  // Saving the restored stack writes the same records (the raw form now 5 bytes long).
  b->rawSize = 6;
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(ReadRecords(SavePath(dirs)), first);
  // The database stays unless deleting it is asked for.
  CloseEverything();
  ASSERT_EQ(Restore(true), 0);
  EXPECT_FALSE(QVFileExists(SavePath(dirs)));
  EXPECT_EQ(forms()->formCount(), 2u);
}

TEST_F(SavedForms, NoOpenFormSavesAnEmptyDatabaseAndAnEmptyOrMissingOneRestoresNothing) {
  EXPECT_EQ(Restore(), QVSTATUS_DBNOTFOUND);
  ASSERT_EQ(Save(), 0);
  ASSERT_TRUE(QVFileExists(SavePath(dirs)));
  EXPECT_TRUE(ReadRecords(SavePath(dirs)).empty());
  log.clear();
  EXPECT_EQ(Restore(), 0);
  EXPECT_EQ(forms()->formCount(), 0u);
  EXPECT_TRUE(log.empty());
  // A record of size 0 ends the records like a missing one.
  WriteRecords(SavePath(dirs), {{}});
  EXPECT_EQ(Restore(), 0);
  EXPECT_EQ(forms()->formCount(), 0u);
}

TEST_F(SavedForms, AHandWrittenRecordReadsAndIsWhatASaveWrites) {
  const std::vector<uint8_t> record = HandWrittenRecord(forms()->language());
  WriteRecords(SavePath(dirs), {record});
  ASSERT_EQ(Restore(), 0);
  ASSERT_EQ(forms()->formCount(), 1u);
  auto* f = static_cast<StateForm*>(forms()->topForm());
  EXPECT_STREQ(f->name(), "frmState");
  EXPECT_EQ(f->formId(), 2);
  EXPECT_EQ(f->score, 0x0102);
  EXPECT_EQ(f->clock, 0x0A0B0C0Du);
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(ReadRecords(SavePath(dirs)), (std::vector<std::vector<uint8_t>>{record}));
}

// ---- Damage ------------------------------------------------------------------------------------

TEST_F(SavedForms, AChangedByteAnywhereFailsThatRecordAndClosesTheStack) {
  OpenAs(2, new StateForm)->score = 9;
  ASSERT_EQ(Save(), 0);
  const auto saved = ReadRecords(SavePath(dirs));
  ASSERT_EQ(saved.size(), 1u);
  CloseEverything();
  for (size_t at = 0; at < saved[0].size(); ++at) {
    auto record = saved[0];
    record[at] ^= 0x10;
    WriteRecords(SavePath(dirs), {record});
    EXPECT_EQ(Restore(), QVSTATUS_BADSIZE) << "byte " << at;
    forms()->tick();
    EXPECT_EQ(forms()->formCount(), 0u) << "byte " << at;
  }
}

TEST_F(SavedForms, RecordsThatDoNotFitTheirFormsEndTheRestore) {
  OpenAs(1, new StateForm);
  ASSERT_EQ(Save(), 0);
  const std::vector<uint8_t> good = ReadRecords(SavePath(dirs)).at(0);
  CloseEverything();

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> edit;  // the record, resealed afterwards
    std::function<void()> setUp;                      // changes the form's 'aFRM' record
  };
  auto rename = [](const char* name) {
    return [name](std::vector<uint8_t>* r) {
      std::memset(r->data() + 8, 0, 10);
      std::memcpy(r->data() + 8, name, std::min<size_t>(10, std::strlen(name)));
    };
  };
  // The first label's text length (after 3 + 4 + 4 + 4 + 6 + 2 bytes of its fields) runs past
  // the record: the text is cut.
  const size_t textLength = 20 + 7 + 10 + 23;
  ASSERT_EQ(good[textLength], 0);
  const Case cases[] = {
      {"a type name no factory makes", rename("frmNone"), nullptr},
      {"a type name whose factory makes no form", rename("gdtLbl"), nullptr},
      {"an unterminated type name", rename("frmStateXY"), nullptr},
      {"a form id without 'aFRM'", [](std::vector<uint8_t>* r) { (*r)[7] = 77; }, nullptr},
      {"a child count the form no longer has", nullptr,
       [&] {
         FormSpec s = StackForm();
         s.count = 4;
         s.gadgets = Join({s.gadgets, Label(5, At(0), At(100))});
         PutForm(1, s);
       }},
      {"a child of another type name", nullptr,
       [&] {
         FormSpec s = StackForm();
         s.gadgets = Join({GraphicRecord(1, At(0), At(0)), Label(2, At(20), At(0)),
                           Group(10, At(0), At(40), GroupSpec{},
                                 {Label(11, At(0), At(0)), GraphicRecord(12, At(20), At(0))})});
         PutForm(1, s);
       }},
      {"a text cut by the record's end", [&](std::vector<uint8_t>* r) { (*r)[textLength + 1] = 200; },
       nullptr},
      {"a record cut inside the header", [](std::vector<uint8_t>* r) { r->resize(15); }, nullptr},
      {"a record cut inside the state", [](std::vector<uint8_t>* r) { r->resize(r->size() - 3); }, nullptr},
  };
  for (const Case& c : cases) {
    PutForm(1, StackForm());
    if (c.setUp) c.setUp();
    auto record = good;
    if (c.edit) c.edit(&record);
    if (record.size() >= 4) Reseal(&record);
    WriteRecords(SavePath(dirs), {record});
    EXPECT_EQ(Restore(), QVSTATUS_BADSIZE) << c.what;
    forms()->tick();
    EXPECT_EQ(forms()->formCount(), 0u) << c.what;
    EXPECT_TRUE(QVFileExists(SavePath(dirs))) << c.what << ": a failed restore keeps the database";
  }
}

TEST_F(SavedForms, AnUnterminatedStoredTextReadsTerminated) {
  OpenAs(1, new StateForm);
  static_cast<FieldGadget*>(forms()->topForm()->getGadget(2))->setText(u"abc");
  ASSERT_EQ(Save(), 0);
  CloseEverything();
  ASSERT_EQ(Restore(), 0);
  const WCHAR* text = forms()->topForm()->getGadgetText(2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"abc");
}

TEST_F(SavedForms, ALanguageChangeRestoresOnlyFormsThatAllowAnyLanguage) {
  const uint16_t other = uint16_t(forms()->language() ^ 0x0400);
  WriteRecords(SavePath(dirs), {HandWrittenRecord(other)});
  EXPECT_EQ(Restore(), QVSTATUS_BADSIZE);
  forms()->tick();
  EXPECT_EQ(forms()->formCount(), 0u);

  auto any = HandWrittenRecord(other);
  std::memcpy(any.data() + 8, "frmAny\0\0\0\0", 10);
  Reseal(&any);
  WriteRecords(SavePath(dirs), {any});
  EXPECT_EQ(Restore(), 0);
  ASSERT_EQ(forms()->formCount(), 1u);
  EXPECT_EQ(static_cast<StateForm*>(forms()->topForm())->score, 0x0102);
}

TEST_F(SavedForms, TheKeptFormSurvivesAFailureThatComesAfterIt) {
  auto bad = HandWrittenRecord(forms()->language());
  bad[30] ^= 1;  // the check value no longer matches
  const auto kept = HandWrittenRecord(forms()->language());
  auto kept3 = kept;
  kept3[7] = 3;  // form 3
  Reseal(&kept3);
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> records;
    uint16_t keep;
    bool deleteAfterwards;
    QVStatus answer;
    std::vector<uint16_t> open;  // ids left open after the next tick, bottom first
    bool fileLeft;
  } cases[] = {
      {"kept form restored, the next fails", {kept, kept3, bad}, 2, true, 4, {2}, false},
      {"kept form restored, kept database", {kept, kept3, bad}, 3, false, 4, {3}, true},
      {"kept form never reached", {kept, bad, kept3}, 3, true, QVSTATUS_BADSIZE, {}, true},
      {"no keep id", {kept, kept3, bad}, 0xFFFF, true, QVSTATUS_BADSIZE, {}, true},
  };
  for (const Case& c : cases) {
    // A form open before the restore is one of the open forms as well.
    OpenAs(1, new StateForm);
    WriteRecords(SavePath(dirs), c.records);
    EXPECT_EQ(Restore(c.deleteAfterwards, c.keep), c.answer) << c.what;
    if (c.answer == 4) { EXPECT_EQ(forms()->formCount(), 1u) << c.what << ": the others went at once"; }
    forms()->tick();
    std::vector<uint16_t> open;
    for (CQVFForm* f = forms()->bottomForm(); f; f = forms()->formAbove(f->formId()))
      open.push_back(f->formId());
    EXPECT_EQ(open, c.open) << c.what;
    EXPECT_EQ(QVFileExists(SavePath(dirs)), c.fileLeft) << c.what;
    CloseEverything();
  }
}

TEST_F(SavedForms, AFailingReadIsRetriedAtLowerVersionsOnlyForMinusOne) {
  // A record whose gadget handler part reads at every version: from version 3 on a hidden
  // handler (00), no children, focus 0xFF00 (no such gadget), an empty title, no menu;
  // below 3 (no visible flag) no children, focus 0x00FF, an empty title again.
  const uint16_t language = forms()->language();
  std::vector<uint8_t> record = {
      0,
      0,
      0,
      0,
      0x00,
      0x04,
      0x00,
      0x02,
      'f',
      'r',
      'm',
      'F',
      'a',
      'i',
      'l',
      0,
      0,
      0,
      uint8_t(language >> 8),
      uint8_t(language),
      0x00,
      0x00,
      0x00,
      0xFF,
      0x00,
      0x00,
      0x00,  // the handler at 3 and 4
      0xFF,
      0xFF,  // no menu
      0x00,
      0x00,
      0x00,
      0x00,  // open parameter
      0x01,
      0x02,
      0x0A,
      0x0B,
      0x0C,
      0x0D,  // the form's own state
  };
  Reseal(&record);
  WriteRecords(SavePath(dirs), {record});
  struct Case {
    QVStatus fail;
    uint16_t from;
    QVStatus answer;
    std::vector<uint16_t> versions;
  } cases[] = {
      {QVSTATUS_FAILED, 0, QVSTATUS_BADSIZE, {4, 3, 2, 1}},  // read at 4, retried at 3, 2 and 1
      {QVSTATUS_BADVERSION, 0, QVSTATUS_BADSIZE, {4}},       // -14 is not retried
      {QVSTATUS_NODATA, 0, QVSTATUS_BADSIZE, {4}},
      {QVSTATUS_FAILED, 4, 0, {4, 3}},  // a retry at 3 reads the same layout and succeeds
  };
  for (const Case& c : cases) {
    g_nextFailRead = c.fail;
    g_nextFailFrom = c.from;
    std::vector<uint16_t> versions;
    // The form is deleted by the failure's next tick: take its versions from its events.
    log.clear();
    EXPECT_EQ(Restore(), c.answer) << c.fail << " from " << c.from;
    if (CQVFForm* top = forms()->topForm()) versions = static_cast<StateForm*>(top)->readVersions;
    EXPECT_EQ(versions, c.versions) << c.fail << " from " << c.from;
    EXPECT_EQ(std::count(log.begin(), log.end(), "frmFail ev 8"), c.answer == 0 ? 1 : 0);
    CloseEverything();
  }
}

// ---- Failed saves ------------------------------------------------------------------------------

namespace {
struct Fault {
  QVFileOp op;
  int left;  // operations of that kind that still succeed
};
bool FailHook(QVFileOp op, const char*, void* user) {
  auto* f = static_cast<Fault*>(user);
  if (op != f->op) return false;
  return f->left-- <= 0;
}
}  // namespace

TEST_F(SavedForms, ASaveThatFailsAnywhereLeavesThePreviousSaveAsItWas) {
  OpenAs(2, new StateForm)->score = 1;
  ASSERT_EQ(Save(), 0);
  std::string before;
  ASSERT_TRUE(vztest::ReadFile(SavePath(dirs), &before));
  static_cast<StateForm*>(forms()->topForm())->score = 2;

  struct Case {
    const char* what;
    Fault fault;
  } cases[] = {
      {"the empty temporary file", {QVFileOp::Write, 0}},
      {"the temporary file's commit at create", {QVFileOp::Commit, 0}},
      {"the close's commit", {QVFileOp::Commit, 1}},
      {"the rename over the old save", {QVFileOp::Rename, 0}},
  };
  for (const Case& c : cases) {
    Fault fault = c.fault;
    QVFileSetFaultHook(FailHook, &fault);
    log.clear();
    EXPECT_LT(Save(), 0) << c.what;
    QVFileSetFaultHook(nullptr, nullptr);
    std::string after;
    ASSERT_TRUE(vztest::ReadFile(SavePath(dirs), &after)) << c.what;
    EXPECT_EQ(after, before) << c.what;
    EXPECT_EQ(Listing(dirs.saveDir()), (std::vector<std::string>{std::string(kDb) + ".pdb"}))
        << c.what << ": no temporary file is left";
  }
  // With the faults gone the next save replaces the old one.
  ASSERT_EQ(Save(), 0);
  CloseEverything();
  ASSERT_EQ(Restore(), 0);
  EXPECT_EQ(static_cast<StateForm*>(forms()->topForm())->score, 2);
}

TEST_F(SavedForms, AFormThatCannotBeWrittenFailsTheSaveWithoutEventSixAndKeepsTheOldFile) {
  OpenAs(2, new StateForm);
  ASSERT_EQ(Save(), 0);
  std::string before;
  ASSERT_TRUE(vztest::ReadFile(SavePath(dirs), &before));
  auto* top = OpenAs(3, new StateForm);
  top->failWrite = QVSTATUS_FAILED;
  log.clear();
  EXPECT_EQ(Save(), QVSTATUS_NODATA);
  EXPECT_EQ(log, (std::vector<std::string>{"frmState ev 5", "frmState ev 5"})) << "no event 6";
  std::string after;
  ASSERT_TRUE(vztest::ReadFile(SavePath(dirs), &after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(Listing(dirs.saveDir()).size(), 1u);
}

TEST_F(SavedForms, ARecordMustFitSixteenBitsOfSize) {
  // 20 (header) + 7 (handler) + 2 (menu) + 4 (parameter) + the raw block.
  for (const uint16_t raw : {uint16_t(65502), uint16_t(65503)}) {
    auto* f = OpenAs(2, new RawForm);
    f->rawSize = raw;
    const QVStatus r = Save();
    if (raw == 65502) {
      ASSERT_EQ(r, 0);
      const auto records = ReadRecords(SavePath(dirs));
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].size(), 65535u);
      CloseEverything();
      g_log = nullptr;
      ASSERT_EQ(Restore(), 0);
      g_log = &log;
      ASSERT_EQ(forms()->formCount(), 1u);
      // A new raw form declares 5 bytes: it reads the first 5 of the block.
      EXPECT_EQ(static_cast<RawForm*>(forms()->topForm())->loaded,
                (std::vector<uint8_t>{0x40, 0x41, 0x42, 0x43, 0x44}));
    } else {
      EXPECT_EQ(r, QVSTATUS_NODATA);
      EXPECT_EQ(ReadRecords(SavePath(dirs)).at(0).size(), 65535u) << "the previous save stays";
    }
    CloseEverything();
  }
}

TEST_F(SavedForms, ASaveFoundInAnotherFolderIsReplacedByTheNewOneInTheSaveFolder) {
  const std::string elsewhere = dirs.installDir() + "/" + kDb + ".pdb";
  WriteRecords(elsewhere, {HandWrittenRecord(forms()->language())});
  ASSERT_EQ(Restore(), 0);
  static_cast<StateForm*>(forms()->topForm())->score = 77;
  ASSERT_EQ(Save(), 0);
  EXPECT_FALSE(QVFileExists(elsewhere)) << "a database is in one place only";
  CloseEverything();
  ASSERT_EQ(Restore(), 0);
  EXPECT_EQ(static_cast<StateForm*>(forms()->topForm())->score, 77);
}
