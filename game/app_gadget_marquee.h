// CQVFGadgetMarquee ("gdtMrq"): the caption strip of the game screen. It shows one line of
// text (the category, a countdown, a message) and moves it by a first-in, first-out queue of
// timed commands: wait, fade to an alpha, slide the text in or out of its box from any side,
// set the font, set the text, clear. Behind the text it can show an animated frame (blobs 644
// to 653 in a loop). The game form queues the commands and switches the frame; the marquee
// runs its queue on every frame by itself.
//
// Positions: the text's centre moves on a range per axis whose ends lie just outside the
// box, in 1/2048 of the range (0 outside the left or top edge, 1024 centred, 2048 outside the
// right or bottom edge).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qvf/qvf_gadget.h"

// The marquee's type part (a description of type 16 points part.custom at it).
struct CAppMarqueeDesc {
  uint16_t width, height, font;
};

enum AppMarqueeCommandType : uint32_t {
  APP_MARQUEE_WAIT = 0,
  APP_MARQUEE_FADE = 1,
  APP_MARQUEE_SLIDE_LEFT = 2,
  APP_MARQUEE_SLIDE_UP = 3,
  APP_MARQUEE_SLIDE_RIGHT = 4,
  APP_MARQUEE_SLIDE_DOWN = 5,
  APP_MARQUEE_SET_FONT = 6,
  APP_MARQUEE_SET_TEXT = 7,
  APP_MARQUEE_CLEAR = 8,
  APP_MARQUEE_LAST = 8,
};

// One queued command. The text (set-text only) is owned by the command.
struct CAppMarqueeCommand {
  uint32_t type = 0;
  uint32_t duration = 0;  // ticks
  uint8_t alpha = 0;      // a fade's target
  int16_t dx = 0, dy = 0;
  uint16_t font = 0xFFFF;
  std::unique_ptr<WCHAR[]> text;
};

class CQVFGadgetMarquee : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtMrq";
  static constexpr uint16_t kNoFont = 0xFFFF;
  static constexpr uint16_t kFirstFrame = 644, kLastFrame = 653;
  static constexpr uint32_t kFrameStep = 12;  // ticks a frame picture is shown
  // Texts are cut to this many units: the longest message the game shows (99), the category
  // the game form hands over (39).
  static constexpr uint16_t kMaxTextUnits = 99;
  static constexpr uint16_t kMaxCategoryUnits = 39;
  // The longest queue: queueCommand refuses more (-2), and so does a read. The game queues a
  // few dozen at most.
  static constexpr uint16_t kMaxCommands = 1024;

  CQVFGadgetMarquee();
  ~CQVFGadgetMarquee() override;

  // u16 progress x, u16 progress y, u8 start alpha, u16 font, u16 text length (units with the
  // terminator; 0 none), the text, u16 command count, then per command u32 type, u32 duration,
  // u8 target alpha, u16 dx, u16 dy, u16 font, u16 text length, the text (minimum version 1).
  // Reading parses the whole state through a bounded reader first: a cut or damaged state
  // (a command type above 8, a count above kMaxCommands) answers a status (reported) and
  // changes nothing; a good one replaces the text and the queue. Every pass ends by laying the
  // text out (elapsed 0, alpha = start alpha).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // The frame picture centred at the top and the text at (text x, text y + 2), clipped to the
  // gadget's rectangle; only where dirty.
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The base initialise (failure reported and returned), clear, the common part, the box's size
  // and font from the type part (a CAppMarqueeDesc), layout. Status 0.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // The frame animation, then the command queue, by the frame delta clamped to 1..50.
  void update() override;
  // The base layout, then the rectangle at the anchor by the own alignment.
  void layout() override;
  CQVFGadget* getGadget() override { return this; }

  // Appends a command. Types 0-5 take value as the duration, type 1 alpha as its target,
  // types 2-5 a dx or dy of 1024; type 6 value as the font; type 7 value as a text (a
  // WCHAR* made with new[], cast to uintptr_t) that the marquee takes over and frees when the
  // command is done (cut to kMaxTextUnits); type 8 nothing. -50 for a type above 8, -9 on no
  // memory, -2 with kMaxCommands queued: the handed-over text is freed in each case.
  [[nodiscard]] QVStatus queueCommand(uint32_t type, uintptr_t value, uint8_t alpha);
  // Drops every command, then clears as command 8 does, and marks the gadget dirty.
  void clear();
  // Replaces the text with a copy (cut to kMaxTextUnits; null removes it) and lays it out.
  void setCaption(const WCHAR* text);
  void setFont(uint16_t font);

  // Written directly by the game form.
  uint8_t frameShown = 0;
  uint8_t frameAnimating = 0;

  size_t commandCount() const { return m_commands.size(); }
  const CAppMarqueeCommand* command(size_t i) const {
    return i < m_commands.size() ? &m_commands[i] : nullptr;
  }
  const WCHAR* text() const { return m_text; }
  uint16_t font() const { return m_font; }
  uint16_t progressX() const { return m_progressX; }
  uint16_t progressY() const { return m_progressY; }
  uint8_t startAlpha() const { return m_startAlpha; }
  uint8_t alpha() const { return m_alpha; }
  uint16_t textWidth() const { return m_textWidth; }
  uint16_t textHeight() const { return m_textHeight; }
  int32_t textX() const { return m_textX; }
  int32_t textY() const { return m_textY; }
  uint32_t elapsed() const { return m_elapsed; }
  uint16_t frameImage() const { return m_frameImage; }
  uint32_t frameTimer() const { return m_frameTimer; }
  const int16_t* slideRange() const { return m_range; }

 private:
  void clearState();
  void layoutText();
  // Runs the head command at t ticks into it; finished: its end state is taken.
  void run(CAppMarqueeCommand& c, uint32_t t, bool finished);
  void placeText(int32_t px, int32_t py);
  [[nodiscard]] QVStatus writeState(QVStream* stream);
  [[nodiscard]] QVStatus readState(QVStream* stream);

  std::vector<CAppMarqueeCommand> m_commands;  // the head is element 0
  int16_t m_range[4] = {0, 0, 0, 0};           // x0, x1, y0, y1
  uint16_t m_progressX = 1024, m_progressY = 1024;
  uint8_t m_startAlpha = 0;
  uint16_t m_font = kNoFont;
  uint16_t m_textWidth = 0, m_textHeight = 0;
  uint32_t m_elapsed = 0;
  int32_t m_textX = 0, m_textY = 0;
  uint8_t m_alpha = 0;
  uint16_t m_frameImage = kFirstFrame;
  uint32_t m_frameTimer = 0;
  uint16_t m_boxW = 0, m_boxH = 0;
};

// An owned copy of a text cut to at most maxUnits units (null for null or on no memory), for
// handing to queueCommand(APP_MARQUEE_SET_TEXT, ...): the category is cut to 39 units.
WCHAR* AppMarqueeText(const WCHAR* text, uint16_t maxUnits = CQVFGadgetMarquee::kMaxTextUnits);

CQVFObject* AppCreateGadgetMarquee();
