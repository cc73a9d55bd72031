// The form record's gadget records: every record is measured and read through a bounded view
// of what is left of the record, turned into a description (layout indexes into pixels,
// string ids into texts, colour triples into display colours), and the gadget it describes
// is made through the application's factory of its type name and added to the handler.
#include <memory>
#include <new>

#include "core/qv_blit.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"

namespace {

constexpr int32_t kHeaderSize = 22;

// Bytes of the record at the view's start (children of a group included), or -10.
int32_t RecordSize(QVByteReader rec, int depth) {
  const uint8_t type = rec.u8At(2);
  int32_t size = 0;
  switch (type) {
    case QVFGADGET_BUTTON: size = 49; break;
    case QVFGADGET_SLIDER: size = 31; break;
    case QVFGADGET_LABEL: size = 30; break;
    case QVFGADGET_CHECKBOX: size = 45; break;
    case QVFGADGET_TEXTENTRY: size = 47; break;
    // The key count at byte 30 sets the length: 10 keys make 31 + 130 = 161 bytes.
    case QVFGADGET_KEYBOARD: size = 31 + 13 * int32_t(rec.u8At(30)); break;
    case QVFGADGET_GRAPHIC: size = 29; break;
    case QVFGADGET_URL: size = 41; break;
    case QVFGADGET_LIST: size = 58; break;
    case QVFGADGET_TIMER: size = 37; break;
    case QVFGADGET_SCROLLTEXT: size = 55; break;
    case QVFGADGET_TABLE: size = 60 + 3 * int32_t(rec.u8At(59)); break;
    case QVFGADGET_SPINNER: size = 50; break;
    case QVFGADGET_DIVIDER: size = 29; break;
    case QVFGADGET_GROUP: {
      // Bounds the recursion, so that deeply nested groups in a damaged record cannot exhaust the
      // stack.
      if (depth >= CQVFGadgetHandler::kMaxDepth) return QVSTATUS_NODATA;
      const uint16_t count = rec.u16beAt(52);
      // The fixed part ends after the child count, and the children follow directly: a group
      // holding a label and a button measures 54 + 30 + 49 = 133 bytes.
      size = 54;
      for (uint16_t i = 0; i < count && rec.ok(); ++i) {
        QVByteReader child = rec.from(size_t(size));
        const uint8_t t = child.u8At(2);
        // The child is a separate view, so its failed read does not show in rec.ok() and has to be
        // tested here.
        if (!child.ok()) return QVSTATUS_NODATA;
        // Ends the children early whatever the count says. buildList stops on the same condition,
        // so measuring and building cover the same children; keep the two tests alike.
        if (t == 0 || t > 15) break;
        const int32_t s = RecordSize(child, depth + 1);
        if (s < 0) return s;
        size += s;
      }
      break;
    }
    default: return 0;
  }
  // Tested after the reads, because a count taken from beyond the view would make the size
  // meaningless. The size must also fit in the bytes left, which lets buildOne cut the record out
  // by it.
  if (!rec.ok() || !rec.contains(0, size_t(size))) return QVSTATUS_NODATA;
  return size;
}

// Reads one record's fields; a layout index out of range marks it damaged.
class RecordFields {
 public:
  RecordFields(QVByteReader rec, CQVFResourceManager* strings) : m_rec(rec), m_strings(strings) {}
  uint8_t u8(size_t off) { return m_rec.u8At(off); }
  uint16_t u16(size_t off) { return m_rec.u16beAt(off); }
  uint32_t u32(size_t off) { return m_rec.u32beAt(off); }
  int16_t layout(size_t off) { return entry(u16(off)); }
  // For fields where 0xFFFF is a legal value: it is handed on as it stands, while layout() would
  // take it for an index above 255 and mark the record damaged.
  uint16_t layoutKept(size_t off) {
    const uint16_t v = u16(off);
    return v == 0xFFFF ? v : uint16_t(entry(v));
  }
  // Indexes 0 to 255 are looked up. From 256 on the answer is 0 and the damage is remembered, so
  // the caller can read all fields in a row and ask damaged() once at the end.
  int16_t entry(uint16_t index) {
    if (index > 255) {
      m_damaged = true;
      return 0;
    }
    return QVFLayout(index);
  }
  uint16_t colour(size_t off) { return CQVFGraphics::makeColour(u8(off), u8(off + 1), u8(off + 2)); }
  uint8_t colourIndex(size_t off) { return QVGetColourIndex(u8(off), u8(off + 1), u8(off + 2)); }
  QVFPieces3 pieces(size_t off) { return QVFPieces3{u16(off), u16(off + 2), u16(off + 4)}; }
  // The string's text, kept until the fields go; null when missing, empty or 0xFFFF.
  const WCHAR* text(size_t off) {
    const uint16_t id = u16(off);
    if (id == 0xFFFF || !m_strings || m_textCount == kMaxTexts) return nullptr;
    const uint16_t n = m_strings->getStringLength(id);
    if (n == 0) return nullptr;
    std::unique_ptr<WCHAR[]> t(new (std::nothrow) WCHAR[size_t(n) + 1]);
    if (!t) return nullptr;
    m_strings->getString(id, t.get(), uint16_t(n + 1));
    // The slot takes over the buffer, so the pointer handed out stays valid as long as this
    // object. Descriptions that hold such pointers must not outlive it.
    m_texts[m_textCount] = std::move(t);
    return m_texts[m_textCount++].get();
  }
  bool damaged() const { return m_damaged || !m_rec.ok(); }
  QVByteReader& reader() { return m_rec; }

 private:
  static constexpr int kMaxTexts = 3;
  QVByteReader m_rec;
  CQVFResourceManager* m_strings;
  bool m_damaged = false;
  std::unique_ptr<WCHAR[]> m_texts[kMaxTexts];
  int m_textCount = 0;
};

// Reads bytes 22 to 48, which button and spinner records lay out alike. The spinner has one more
// byte at 49, hence its size of 50 against 49.
QVFButtonDesc ButtonPart(RecordFields& f) {
  QVFButtonDesc b{};
  b.caption = f.text(22);
  b.normal = f.pieces(24);
  b.normalAlpha = f.u8(30);
  b.pressed = f.pieces(31);
  b.pressedAlpha = f.u8(37);
  b.focused = f.pieces(38);
  b.focusedAlpha = f.u8(44);
  b.font = f.u16(45);
  b.minWidth = f.layoutKept(47);
  return b;
}

// Takes two offsets because the block is four 16-bit arrow images (8 bytes) followed by 9 bytes of
// alphas and colours. In a list these are bytes 41 to 48 and 49 to 57, which end the 58-byte
// record; scroll texts and tables start the block at 38.
QVFScrollLook ScrollLook(RecordFields& f, size_t arrows, size_t arrowAlpha) {
  QVFScrollLook s{};
  s.upArrow = f.u16(arrows);
  s.upArrowPressed = f.u16(arrows + 2);
  s.downArrow = f.u16(arrows + 4);
  s.downArrowPressed = f.u16(arrows + 6);
  s.arrowAlpha = f.u8(arrowAlpha);
  s.trackAlpha = f.u8(arrowAlpha + 1);
  s.trackColour = f.colour(arrowAlpha + 2);
  s.thumbAlpha = f.u8(arrowAlpha + 5);
  s.thumbColour = f.colour(arrowAlpha + 6);
  return s;
}

}  // namespace

int32_t CQVFGadgetHandler::buildGadgets(uint16_t count, QVByteReader records, int16_t padding,
                                        uint16_t focusColour, uint8_t focusAlpha) {
  return buildList(count, records, padding, focusColour, focusAlpha, 0);
}

// Answers the number of bytes used, not of gadgets made, or a negative status. Gadgets added
// before a damaged record stay in the handler when it fails.
int32_t CQVFGadgetHandler::buildList(uint16_t count, QVByteReader records, int16_t padding,
                                     uint16_t focusColour, uint8_t focusAlpha, int depth) {
  int32_t offset = 0;
  for (uint16_t i = 0; i < count; ++i) {
    QVByteReader rec = records.from(size_t(offset));
    const uint8_t type = rec.u8At(2);
    // A count larger than the records present ends here as an error, unless a type of 0 or above
    // 15 stopped the loop first.
    if (!rec.ok()) return QVSTATUS_NODATA;
    if (type == 0 || type > 15) break;
    const int32_t size = buildOne(rec, padding, focusColour, focusAlpha, depth);
    if (size < 0) return size;
    // Advances by the record's measured size even when no gadget came of it, so one that cannot be
    // made does not disturb the records after it.
    offset += size;
  }
  return offset;
}

// Measures the record, fills a description from its fields, then makes and adds the gadget. A
// readable record answers its size even if its gadget could not be made or added; a negative
// status means damaged data, in this record or in a group's children.
int32_t CQVFGadgetHandler::buildOne(QVByteReader whole, int16_t padding, uint16_t focusColour,
                                    uint8_t focusAlpha, int depth) {
  const int32_t size = RecordSize(whole, depth);
  // A size of 0 must fail too, as it would leave buildList standing on the same record.
  if (size <= 0) return QVSTATUS_NODATA;
  // The fields see just this record's bytes, so a wrong offset reads as damage instead of picking
  // up the next record's data. f also owns the texts that d points to and so has to live until the
  // gadget is added.
  RecordFields f(whole.sub(0, size_t(size)), m_resourceManager);

  CQVFGadgetDesc d;
  d.id = f.u16(0);
  d.type = f.u8(2);
  d.padding = padding;
  d.focusColour = focusColour;
  d.focusAlpha = focusAlpha;
  const int32_t cw = uint16_t(m_content.w), ch = uint16_t(m_content.h);
  const uint8_t xSpec = f.u8(3), ySpec = f.u8(8);
  // With the top bit set, x is relative to the gadget whose id is at byte 4: 0x82 means anchored
  // with alignment 2, and byte 6 holds the layout index of the offset.
  if (xSpec & 0x80) {
    d.x.anchored = 1;
    d.x.anchorId = f.u16(4);
    d.x.alignment = xSpec & 0x0F;
    d.x.offset = f.layout(6);
  } else {
    const uint16_t v = f.u16(6);
    // 0xFFF0 to 0xFFFF stand for places in the content area and must be tested before entry(),
    // which would call them damaged. With a content width of 320, 0xFFF1 gives 160, 0xFFF2 gives
    // 320 and the others give 0.
    if ((v & 0xFFF0) == 0xFFF0)
      d.x.position = int16_t((v & 0xF) == 1 ? cw / 2 : (v & 0xF) == 2 ? cw : 0);
    else
      d.x.position = f.entry(v);
  }
  if (ySpec & 0x80) {
    d.y.anchored = 1;
    d.y.anchorId = f.u16(9);
    d.y.alignment = ySpec & 0x0F;
    d.y.offset = f.layout(11);
  } else {
    const uint16_t v = f.u16(11);
    // As for x, except that the far edge is 4 and not 2: with a content height of 240, 0xFFF4
    // gives 240, while 0xFFF2 gives 0.
    if ((v & 0xFFF0) == 0xFFF0)
      d.y.position = int16_t((v & 0xF) == 1 ? ch / 2 : (v & 0xF) == 4 ? ch : 0);
    else
      d.y.position = f.entry(v);
  }
  const uint8_t align = f.u8(13);
  d.alignment = (align == 1 || align == 2) ? align : 0;
  // Bytes 14 to 21; the part that depends on the type starts at 22.
  for (int i = 0; i < 4; ++i) d.neighbours[i] = f.u16(14 + 2 * size_t(i));

  // The description holds plain pointers into these arrays. They are declared outside the switch
  // so that they are still alive at addGadget, and are freed on return.
  std::unique_ptr<QVFKeyboardKey[]> keys;
  std::unique_ptr<uint8_t[]> columns;
  CQVFGadgetDesc::Part& p = d.part;
  switch (d.type) {
    case QVFGADGET_BUTTON: p.button = ButtonPart(f); break;
    case QVFGADGET_SLIDER:
      // The record stores three pairs of a 16-bit value and its byte, at 22, 25 and 28; the
      // description wants the three 16-bit values first, then the bytes.
      p.slider = QVFSliderDesc{f.u16(22), f.u16(25), f.u16(28), f.u8(24), f.u8(27), f.u8(30)};
      break;
    case QVFGADGET_LABEL:
      p.label = QVFLabelDesc{f.text(22), f.layoutKept(24), f.layoutKept(26), f.u16(28)};
      break;
    case QVFGADGET_CHECKBOX: {
      QVFCheckBoxDesc& c = p.checkBox;
      c.label = f.text(22);
      c.radioGroup = f.u16(24);
      c.normalOff = f.u16(26);
      c.normalOn = f.u16(28);
      c.normalAlpha = f.u8(30);
      c.focusedOff = f.u16(31);
      c.focusedOn = f.u16(33);
      c.focusedAlpha = f.u8(35);
      // Here 0xFFFF means no gap and becomes 0, unlike the width and height below, which keep it.
      c.gap = f.u16(36) == 0xFFFF ? 0 : uint16_t(f.layout(36));
      c.width = f.layoutKept(38);
      c.height = f.layoutKept(40);
      c.font = f.u16(42);
      c.style = f.u8(44);
      break;
    }
    case QVFGADGET_TEXTENTRY: {
      QVFTextEntryDesc& t = p.textEntry;
      t.text = f.text(22);
      t.maxLength = f.u16(24);
      t.width = uint16_t(f.layout(26));
      t.normal = f.pieces(28);
      t.normalAlpha = f.u8(34);
      t.focused = f.pieces(35);
      t.focusedAlpha = f.u8(41);
      t.caret = f.u16(42);
      t.filter = f.u8(44);
      t.font = f.u16(45);
      break;
    }
    case QVFGADGET_KEYBOARD: {
      QVFKeyboardDesc& k = p.keyboard;
      k.columns = f.u8(22);
      k.rows = f.u8(23);
      k.cellWidth = uint16_t(f.layout(24));
      k.cellHeight = uint16_t(f.layout(26));
      k.font = f.u16(28);
      k.keyCount = f.u8(30);
      if (k.keyCount) keys.reset(new (std::nothrow) QVFKeyboardKey[k.keyCount]);
      if (!keys) k.keyCount = 0;  // no room for the keys: a keyboard without keys
      for (uint8_t i = 0; i < k.keyCount; ++i) {
        // Each key takes 13 bytes: four single bytes, then three pairs of a 16-bit value and a
        // byte. The third key (i = 2) starts at 31 + 26 = 57.
        const size_t o = 31 + 13 * size_t(i);
        keys[i] = QVFKeyboardKey{f.u8(o),      f.u8(o + 1),   f.u8(o + 2), f.u8(o + 3), f.u16(o + 4),
                                 f.u16(o + 7), f.u16(o + 10), f.u8(o + 6), f.u8(o + 9), f.u8(o + 12)};
      }
      k.keys = keys.get();
      break;
    }
    case QVFGADGET_GRAPHIC:
      p.graphic = QVFGraphicDesc{f.u16(22), f.u8(24), f.layoutKept(25), f.layoutKept(27)};
      break;
    case QVFGADGET_URL: {
      QVFUrlDesc& u = p.url;
      u.width = f.layoutKept(22);
      u.font = f.u16(24);
      u.normalColour = f.colourIndex(26);
      u.focusedColour = f.colourIndex(29);
      u.pressedColour = f.colourIndex(32);
      u.caption = f.text(35);
      u.address = f.text(37);
      u.altText = f.text(39);
      break;
    }
    case QVFGADGET_LIST: {
      QVFListDesc& l = p.list;
      l.width = uint16_t(f.layout(22));
      l.height = uint16_t(f.layout(24));
      l.frameAlpha = f.u8(26);
      l.frameColour = f.colour(27);
      l.backgroundAlpha = f.u8(30);
      l.backgroundColour = f.colour(31);
      l.highlightAlpha = f.u8(34);
      l.highlightColour = f.colour(35);
      l.flags = f.u8(38);
      l.minRowHeight = f.layoutKept(39);
      l.scroll = ScrollLook(f, 41, 49);
      break;
    }
    case QVFGADGET_TIMER: {
      QVFTimerDesc& t = p.timer;
      t.width = f.layoutKept(22);
      t.height = f.layoutKept(24);
      t.font = f.u16(26);
      t.startValue = f.u32(28);
      t.direction = f.u8(32);
      t.token = f.text(33);
      t.templ = f.text(35);
      break;
    }
    case QVFGADGET_SCROLLTEXT: {
      QVFScrollTextDesc& s = p.scrollText;
      s.text = f.text(22);
      s.width = f.layoutKept(24);
      s.height = f.layoutKept(26);
      s.font = f.u16(28);
      s.frameAlpha = f.u8(30);
      s.frameColour = f.colour(31);
      s.backgroundAlpha = f.u8(34);
      s.backgroundColour = f.colour(35);
      s.scroll = ScrollLook(f, 38, 46);
      break;
    }
    case QVFGADGET_TABLE: {
      QVFTableDesc& t = p.table;
      t.width = uint16_t(f.layout(22));
      t.height = f.layoutKept(24);
      t.frameAlpha = f.u8(26);
      t.frameColour = f.colour(27);
      t.backgroundAlpha = f.u8(30);
      t.backgroundColour = f.colour(31);
      t.highlightAlpha = f.u8(34);
      t.highlightColour = f.colour(35);
      t.scroll = ScrollLook(f, 38, 46);
      t.flags = f.u8(55);
      t.visibleRows = f.u8(56);
      t.font = f.u16(57);
      t.columnCount = f.u8(59);
      if (t.columnCount) columns.reset(new (std::nothrow) uint8_t[3 * size_t(t.columnCount)]);
      // Covers both a table without columns and a failed allocation, so the loop below never
      // writes through null.
      if (!columns) t.columnCount = 0;
      for (uint8_t i = 0; i < t.columnCount; ++i) {
        const size_t o = 60 + 3 * size_t(i);
        // The three bytes are turned round: a column stored as 40, 1, 2 (width, alignment, flags)
        // is handed on as 2, 1, 40.
        columns[3 * size_t(i)] = f.u8(o + 2);      // flags
        columns[3 * size_t(i) + 1] = f.u8(o + 1);  // alignment
        columns[3 * size_t(i) + 2] = f.u8(o);      // width in percent
      }
      t.columns = columns.get();
      break;
    }
    case QVFGADGET_SPINNER:
      p.spinner.button = ButtonPart(f);
      p.spinner.lastIndex = f.u8(49);
      break;
    case QVFGADGET_GROUP: {
      QVFGroupDesc& g = p.group;
      for (int i = 0; i < 8; ++i) g.frame[i] = f.u16(22 + 2 * size_t(i));
      g.frameAlpha = f.u8(38);
      g.titleFont = f.u16(39);
      g.titleAlpha = f.u8(41);
      g.titleStringId = f.u16(42);
      g.backgroundAlpha = f.u8(44);
      g.backgroundColour = f.colour(45);
      g.width = f.layoutKept(48);
      g.height = f.layoutKept(50);
      break;
    }
    case QVFGADGET_DIVIDER: p.divider = QVFDividerDesc{f.u16(22), f.u16(24), f.u16(26), f.u8(28)}; break;
    default: return QVSTATUS_NODATA;
  }
  // The one check for all the reads above. It stands before anything is created, so a damaged
  // record adds no gadget of its own.
  if (f.damaged()) return QVSTATUS_NODATA;

  if (d.type == QVFGADGET_GROUP) {
    auto* group = new (std::nothrow) CQVFGadgetHandler(this);
    if (!group) return size;  // no room for the group: its children are passed over
    // The group is added before its children are read. buildList then runs on the group itself, so
    // the children are added to it and their 0xFFFx positions are worked out from its content
    // area.
    if (addGadget(&d, group) < 0) return size;
    // The children read only inside the group's own bytes.
    const int32_t taken = group->buildList(f.u16(52), whole.sub(54, size_t(size) - 54), padding, focusColour,
                                           focusAlpha, depth + 1);
    // A damaged child fails the whole build, although the group and the children before it have
    // already been added.
    if (taken < 0) return taken;
    return size;
  }
  CQVFApplication* app = m_application;
  const QVFFactoryFunc factory = app ? app->findTypeFactory(QVFGadgetTypeName(d.type)) : nullptr;
  if (!factory) return size;  // a kind this program does not make
  CQVFObject* made = factory();
  // The static_cast below checks nothing, so the kind is tested first; an object of another kind
  // is deleted and its record passed over.
  if (made && made->kind() != QVFKIND_GADGET && made->kind() != QVFKIND_GADGETHANDLER) {
    delete made;
    return size;
  }
  (void)addGadget(&d, static_cast<CQVFGadget*>(made));
  // The status of addGadget is dropped on purpose: a gadget that is refused does not stop the
  // records after it.
  return size;
}
