// CAppGameForm's drawing: the background and the score panels, the board, the light chase, the
// prize, the round banner, the host of the bonus round, the best-round celebration, the keyboard,
// the power meter, the solve countdown, the bonus letters and the pictures of won tokens. Every
// animation marks the rectangles it leaves and enters; the drawing asks the dirty region first.
#include <new>
#include <utility>

#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_gadget_marquee.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "game/app_object_fireworks.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_system.h"

namespace {

// Layout entries.
enum : int {
  kChaseY = 83,
  kChaseX = 84,
  kPrizeWidth = 85,
  kPrizeY = 86,
  kPrizeX = 87,
  kBannerTextHeight = 77,
  kBannerLine2Y = 78,
  kBannerLine1Y = 79,
  kBannerY = 80,
  kBannerX = 81,
  kBannerTextWidth = 82,
  kBannerTargets = 76,  // entries 29 to 76: the 24 target pairs, the last tile's first
  kHostQuarter = 91,
  kHostCardTextY = 107,
  kPowerWidth = 146,
  kPowerHeight = 147,
  kPowerY = 148,
  kPowerX = 149,
  kPanelRowX = 160,
  kPanelRowY = 161,
  kPanelWidth = 163,
  kWheelPanelY = 169,
  kLineHeight = 252,
};

// Pictures.
enum : uint16_t {
  kPanelRowLeft = 551,
  kPanelRowRight = 552,
  kPrizeBox = 593,
  kPowerEmpty = 594,
  kPowerFull = 595,
  kPictureFreeSpin = 602,
  kPictureWildCard = 603,
  kPictureMystery = 604,
  kChaseFirst = 654,
  kChaseLast = 668,
  kBannerFirst = 669,
  kHostFirst = 782,
  kHostCardFirstQuarter = 806,
  kHostCardAmount = 802,
};

constexpr uint16_t kFontSmall = 0, kFontBanner = 741;
constexpr uint16_t kAlignCentre = 1, kAlignRight = 2;
constexpr uint16_t kBlobMirrored = 0x1000;
constexpr uint32_t kChaseStepTicks = 12, kChaseIdleTicks = 1000, kChaseIdleAfterRound = 400;
constexpr uint32_t kBannerStepTicks = 14, kBannerFlightTicks = 70;
constexpr uint8_t kBannerTextStep = 7, kBannerLastStep = 25;

int16_t L(int entry) { return QVFLayout(uint32_t(entry)); }
int16_t DesignWidth() { return QVFLayout(QVF_LAYOUT_DESIGN_WIDTH); }
int16_t DesignHeight() { return QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT); }

// The host pictures drawn as two halves: the left half at the host's x, the right one (the
// next image) from the middle of the design width.
bool IsTwoHalf(uint16_t image) {
  switch (image) {
    case 788:
    case 790:
    case 792:
    case 794:
    case 800:
    case 802:
    case 804: return true;
    default: return false;
  }
}

void CopyAscii(WCHAR* out, size_t capacity, const char* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) out[i] = WCHAR(text[i]);
  out[i] = 0;
}

// Keeps the frame interval short while an animation runs.
void KeepFrameRateUp(const CAppGameForm& form) {
  if (CQVFApplication* app = form.application()) app->resetIdleFrames();
}

uint32_t FrameDelta(const CAppGameForm& form, uint32_t max) {
  CQVFApplication* app = form.application();
  return app && app->metrics() ? app->metrics()->frameDelta(0, max) : 0;
}

void DrawPlayerPanel(const CAppGameForm& form, uint8_t seat) {
  if (CAppGamePlayer* p = form.player(seat)) p->draw();
}
void DrawPlayerPanels(const CAppGameForm& form) {
  for (uint8_t seat = 0; seat < form.playerCount(); ++seat) DrawPlayerPanel(form, seat);
}
bool SeatShown(const CAppGameForm& form, uint8_t seat) {
  const CAppGamePlayer* p = form.player(seat);
  return p && p->shown();
}
bool CurrentIsHuman(const CAppGameForm& form) {
  const CAppGamePlayer* p = form.player(form.currentSeat());
  return p && p->human();
}
bool IsTossUpOnlyGame(const CAppGameForm& form) { return form.gameMode() == APPGAMEMODE_TOSSUPS; }
// The bonus prize: the big wheel's value.
uint32_t BonusPrize(const CAppGameForm& form) { return form.wheelValue(); }

void MarkBannerTile(const CAppGameForm& form, const CAppBannerTile& t, uint8_t frame, bool atTarget) {
  CQVFGraphics* g = form.graphics();
  if (!g) return;
  const uint16_t image = uint16_t(t.baseImage + frame);
  const int16_t tx = atTarget ? t.targetX : t.currentX, ty = atTarget ? t.targetY : t.currentY;
  g->markDirty(int16_t(form.clientRect().x + tx), int16_t(form.clientRect().y + ty),
               int16_t(g->blobWidth(image)), int16_t(g->blobHeight(image)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The form's drawing hooks.

QVStatus CAppGameForm::onDrawBackground() {
  CQVFGraphics* g = graphics();
  if (!g) return QVSTATUS_HANDLED;
  const int16_t x = clientRect().x, y = clientRect().y;
  g->restoreDirty(1);
  DrawPlayerPanels(*this);
  // The ends of the row of score panels, unless a single panel stands in the row alone (the row
  // starting left of the screen) or only the bonus round's winner is shown.
  const bool rowOffScreen = L(kPanelRowX) < 1 && m_playerCount > 1;
  const bool bonusAlone = m_roundType == APPROUND_BONUS && m_result != APPRESULT_COMPUTERLEADS;
  if (SeatShown(*this, 0) && !rowOffScreen && !bonusAlone) {
    g->drawBlob(kPanelRowLeft, int16_t(x + L(kPanelRowX) - g->blobWidth(kPanelRowLeft)),
                int16_t(y + L(kPanelRowY)), 0, 255);
    g->drawBlob(kPanelRowRight, int16_t(x + L(kPanelRowX) + m_playerCount * L(kPanelWidth)),
                int16_t(y + L(kPanelRowY)), 0, 255);
  }
  if (CQVFGadget* small = getGadget(APPGADGET_SMALLWHEEL)) small->drawInto(255);
  return QVSTATUS_HANDLED;
}

QVStatus CAppGameForm::onDrawOverlay() {
  CQVFGraphics* g = graphics();
  if (!g) return QVSTATUS_HANDLED;
  const int16_t x = clientRect().x, y = clientRect().y, w = DesignWidth();

  // 1. The board; in the bonus round the winner's panel over it.
  if (m_board) m_board->draw();
  if (m_roundType == APPROUND_BONUS && m_result != APPRESULT_COMPUTERLEADS) DrawPlayerPanel(*this, 0);

  // 2. The light chase, mirrored on the right.
  if (m_chaseRunning) {
    const int16_t cw = int16_t(g->blobWidth(m_chaseImage)), ch = int16_t(g->blobHeight(m_chaseImage));
    if (g->isDirty(int16_t(x + L(kChaseX)), int16_t(y + L(kChaseY)), cw, ch)) {
      g->drawBlob(m_chaseImage, int16_t(x + L(kChaseX)), int16_t(y + L(kChaseY)), 0, 255);
      g->drawBlob(m_chaseImage, int16_t(x + w - L(kChaseX) - cw), int16_t(y + L(kChaseY)), kBlobMirrored,
                  255);
    }
  }

  // 3. The prize.
  if (m_prize > 0) {
    const int16_t bh = int16_t(g->blobHeight(kPrizeBox));
    if (g->isDirty(int16_t(x + L(kPrizeX)), int16_t(y + L(kPrizeY)), L(kPrizeWidth), bh)) {
      g->drawBlob(kPrizeBox, int16_t(x + L(kPrizeX)), int16_t(y + L(kPrizeY)), 0, 255);
      WCHAR text[12] = u"$";
      WCHAR number[8];
      (void)QVFStrCatW(text, 12, QVFIntToTextW(number, 8, m_prize));
      drawTextAt(text, L(kPrizeX), int16_t(L(kPrizeY) + (bh - L(kLineHeight)) / 2), kFontSmall,
                 L(kPrizeWidth), kAlignCentre, 255);
    }
  }

  // 4. The banner and the host.
  if (m_bannerActive) drawBanner();
  if (m_hostSubState != APPHOST_NONE) drawHost();

  // 5. The best-round celebration.
  if (m_bestRoundCelebration) {
    g->flush();
    if (m_fireworks) m_fireworks->draw();
    drawTextAt(u"BEST", L(kBannerX), int16_t(L(kBannerY) + L(kBannerLine1Y)), kFontBanner,
               L(kBannerTextWidth), kAlignCentre, 255);
    drawTextAt(u"ROUND", L(kBannerX), int16_t(L(kBannerY) + L(kBannerLine2Y)), kFontBanner,
               L(kBannerTextWidth), kAlignCentre, 255);
  }

  // 6. The keyboard.
  if (m_keyboard) m_keyboard->draw();

  // 7.-9. The power meter, the solve countdown or the bonus letters, on the wheel panel's line.
  const int16_t lineY = int16_t(L(kWheelPanelY) + 3);
  if (m_state == APPSTATE_POWER) {
    const QVRect bar{int16_t(x + L(kPowerX)), int16_t(y + L(kPowerY)), L(kPowerWidth), L(kPowerHeight)};
    if (g->isDirty(bar)) {
      drawTextAt(u"Power:", 0, int16_t(L(kPowerY) + 1), kFontSmall, L(kPowerX), kAlignRight, 255);
      g->drawBlob(kPowerEmpty, bar.x, bar.y, 0, 255);
      const int16_t filled = int16_t(int32_t(m_power < 0 ? 0 : m_power) * L(kPowerWidth) / 100);
      if (filled > 0) {
        g->flush();
        g->setClip(bar.x, bar.y, filled, bar.h);
        g->drawBlob(kPowerFull, bar.x, bar.y, 0, 255);
        g->flush();
        g->resetClip();
      }
    }
  } else if (m_state == APPSTATE_SOLVING && CurrentIsHuman(*this)) {
    WCHAR text[16];
    countdownText(m_solveCountdown, text, 16);
    drawTextAt(text, 0, lineY, kFontSmall, w, kAlignCentre, 255);
  } else if (m_state == APPSTATE_BONUSLETTERS && m_roundType == APPROUND_BONUS) {
    drawTextAt(m_lettersCalled, 0, lineY, kFontSmall, w, kAlignCentre, 255);
  }

  // 10. The pictures of won tokens and of the mystery question.
  const uint8_t flags[3] = {m_pictureFreeSpin, m_pictureWildCard, m_pictureMystery};
  const uint16_t pictures[3] = {kPictureFreeSpin, kPictureWildCard, kPictureMystery};
  for (int i = 0; i < 3; ++i)
    if (flags[i])
      g->drawBlob(pictures[i], int16_t(x + (w - g->blobWidth(pictures[i])) / 2), int16_t(y + L(kWheelPanelY)),
                  0, 255);
  return QVSTATUS_HANDLED;
}

void CAppGameForm::countdownText(int32_t countdown, WCHAR* out, uint32_t capacity) {
  const int32_t seconds = countdown > 0 ? countdown / 100 : 0;
  WCHAR number[12];
  QVFIntToTextW(number, 12, seconds);
  CopyAscii(out, capacity, seconds < 10 ? "0:0" : "0:");
  (void)QVFStrCatW(out, capacity, number);
}

void CAppGameForm::clearPictureFlags() {
  m_pictureFreeSpin = 0;
  m_pictureWildCard = 0;
  m_pictureMystery = 0;
}

// ---------------------------------------------------------------------------------------------
// Light chase.

void CAppGameForm::startLightChase() {
  m_chaseRunning = 1;
  m_chaseImage = kChaseFirst;
  m_chaseStepTimer = 0;
  markChaseDirty();
}

void CAppGameForm::runLightChase() {
  const uint32_t delta = FrameDelta(*this, 10);
  if (!m_chaseRunning) {
    m_chaseIdleTimer += delta;
    if (m_chaseIdleTimer >= kChaseIdleTicks) startLightChase();
    return;
  }
  KeepFrameRateUp(*this);
  m_chaseStepTimer += delta;
  if (m_chaseStepTimer < kChaseStepTicks) return;
  m_chaseStepTimer = 0;
  markChaseDirty();
  if (m_chaseImage >= kChaseLast) {
    m_chaseRunning = 0;
    m_chaseImage = kChaseFirst;
    m_chaseIdleTimer = m_state == APPSTATE_ROUNDOVER ? kChaseIdleAfterRound : 0;
    return;
  }
  ++m_chaseImage;
  markChaseDirty();
}

void CAppGameForm::markChaseDirty() {
  CQVFGraphics* g = graphics();
  if (!g) return;
  const int16_t x = clientRect().x, y = clientRect().y;
  const int16_t cw = int16_t(g->blobWidth(m_chaseImage)), ch = int16_t(g->blobHeight(m_chaseImage));
  g->markDirty(int16_t(x + L(kChaseX)), int16_t(y + L(kChaseY)), cw, ch);
  g->markDirty(int16_t(x + DesignWidth() - L(kChaseX) - cw), int16_t(y + L(kChaseY)), cw, ch);
}

// ---------------------------------------------------------------------------------------------
// Round banner.

void CAppGameForm::startRoundBanner() {
  if (m_marquee) {
    m_marquee->frameShown = 0;
    m_marquee->frameAnimating = 0;
    m_marquee->markDirty();
  }
  m_bannerFrame = 0;
  m_bannerSteps = 0;
  m_bannerStepTimer = 0;
  m_bannerTextShown = 0;
  for (int i = 0; i < kBannerTiles; ++i) {
    CAppBannerTile& t = m_bannerTiles[i];
    t.baseImage = uint16_t(kBannerFirst + 3 * i);
    t.arrived = 0;
    t.currentX = 0;
    t.currentY = 0;
    t.elapsed = 0;
    t.startDelay = int16_t(QVFRandom(100));
    t.targetX = int16_t(L(kBannerX) + L(kBannerTargets - 2 * i));
    t.targetY = int16_t(L(kBannerY) + L(kBannerTargets - 1 - 2 * i));
  }
  static const char* const kLines[6][2] = {{"TOSS-UP", "$1000"}, {"TOSS-UP", "$2000"}, {"ROUND", "1"},
                                           {"JACKPOT", "ROUND"}, {"MYSTERY", "ROUND"}, {"BONUS", "ROUND"}};
  if (IsTossUpOnlyGame(*this)) {
    CopyAscii(m_bannerLine1, kBannerLineSize, "TOSS-UP");
    QVFIntToTextW(m_bannerLine2, kBannerLineSize, m_roundNumber);
  } else if (m_roundNumber >= 1 && m_roundNumber <= 6) {
    CopyAscii(m_bannerLine1, kBannerLineSize, kLines[m_roundNumber - 1][0]);
    CopyAscii(m_bannerLine2, kBannerLineSize, kLines[m_roundNumber - 1][1]);
  } else {
    m_bannerLine1[0] = 0;
    m_bannerLine2[0] = 0;
  }
  avatarsCheer();
  setMenuId(APPMENU_SPIN);
}

void CAppGameForm::animateBanner() {
  if (!m_bannerActive) return;
  const uint32_t delta = FrameDelta(*this, 10);
  KeepFrameRateUp(*this);

  // 1. The banner's own steps: the frame of every arrived picture turns.
  m_bannerStepTimer += delta;
  if (m_bannerStepTimer > kBannerStepTicks) {
    for (const CAppBannerTile& t : m_bannerTiles) MarkBannerTile(*this, t, m_bannerFrame, true);
    m_bannerFrame = uint8_t((m_bannerFrame + 1) % 3);
    for (const CAppBannerTile& t : m_bannerTiles) MarkBannerTile(*this, t, m_bannerFrame, true);
    m_bannerStepTimer = 0;
    ++m_bannerSteps;
    if (m_bannerSteps >= kBannerTextStep) m_bannerTextShown = 1;
    if (m_bannerSteps >= kBannerLastStep) {
      markBannerTextDirty();
      skipBanner();
      return;
    }
  }

  // 2. The tiles fly in a straight line from the form's origin to their targets.
  for (CAppBannerTile& t : m_bannerTiles) {
    if (t.arrived) continue;
    if (t.startDelay > 0) {
      t.startDelay = int16_t(t.startDelay - int16_t(delta));
      continue;
    }
    MarkBannerTile(*this, t, m_bannerFrame, false);
    t.elapsed += delta;
    const uint32_t e = t.elapsed < kBannerFlightTicks ? t.elapsed : kBannerFlightTicks;
    t.currentX = int16_t(int32_t(t.targetX) * int32_t(e) / int32_t(kBannerFlightTicks));
    t.currentY = int16_t(int32_t(t.targetY) * int32_t(e) / int32_t(kBannerFlightTicks));
    if (t.currentX == t.targetX && t.currentY == t.targetY) t.arrived = 1;
    MarkBannerTile(*this, t, m_bannerFrame, false);
  }

  // 3. The text area.
  markBannerTextDirty();
}

void CAppGameForm::drawBanner() {
  CQVFGraphics* g = graphics();
  if (!g) return;
  const int16_t x = clientRect().x, y = clientRect().y;
  for (const CAppBannerTile& t : m_bannerTiles) {
    const uint16_t image = uint16_t(t.baseImage + m_bannerFrame);
    if (t.arrived)
      g->drawBlob(image, int16_t(x + t.targetX), int16_t(y + t.targetY), 0, 255);
    else if (t.startDelay <= 0)
      g->drawBlob(image, int16_t(x + t.currentX), int16_t(y + t.currentY), 0, 255);
  }
  if (m_bannerTextShown) {
    drawTextAt(m_bannerLine1, L(kBannerX), int16_t(L(kBannerY) + L(kBannerLine1Y)), kFontBanner,
               L(kBannerTextWidth), kAlignCentre, 255);
    drawTextAt(m_bannerLine2, L(kBannerX), int16_t(L(kBannerY) + L(kBannerLine2Y)), kFontBanner,
               L(kBannerTextWidth), kAlignCentre, 255);
  }
}

void CAppGameForm::markBannerTextDirty() {
  if (CQVFGraphics* g = graphics())
    g->markDirty(int16_t(clientRect().x + L(kBannerX)),
                 int16_t(clientRect().y + L(kBannerY) + L(kBannerLine1Y)), L(kBannerTextWidth),
                 L(kBannerTextHeight));
}

// ---------------------------------------------------------------------------------------------
// Host.

QVRect CAppGameForm::hostRect() const {
  CQVFGraphics* g = graphics();
  if (!g) return QVRect{0, 0, 0, 0};
  const int16_t x = int16_t(clientRect().x + m_hostX), y = int16_t(clientRect().y + m_hostY);
  int32_t right = x + g->blobWidth(m_hostImage);
  int32_t h = g->blobHeight(m_hostImage);
  if (m_hostImage == kHostCardFirstQuarter) {
    right = x + 3 * L(kHostQuarter) + g->blobWidth(kHostCardFirstQuarter + 3);
  } else if (IsTwoHalf(m_hostImage)) {
    const int32_t r = clientRect().x + DesignWidth() / 2 + g->blobWidth(uint16_t(m_hostImage + 1));
    if (r > right) right = r;
    const int32_t h2 = g->blobHeight(uint16_t(m_hostImage + 1));
    if (h2 > h) h = h2;
  }
  if (m_hostImage >= kHostCardAmount) {
    // The amount on the card spans the design width.
    const int32_t ty = y + L(kHostCardTextY) + L(kLineHeight);
    if (ty > y + h) h = ty - y;
    return QVRect{clientRect().x, y, DesignWidth(), int16_t(h)};
  }
  return QVRect{x, y, int16_t(right - x), int16_t(h)};
}

void CAppGameForm::markHostDirty() {
  if (CQVFGraphics* g = graphics()) g->markDirty(hostRect());
}

void CAppGameForm::drawHost() {
  CQVFGraphics* g = graphics();
  if (!g || m_hostSubState == APPHOST_NONE) return;
  const int16_t x = int16_t(clientRect().x + m_hostX), y = int16_t(clientRect().y + m_hostY);
  g->drawBlob(m_hostImage, x, y, 0, 255);
  if (m_hostImage == kHostCardFirstQuarter) {
    for (int q = 1; q < 4; ++q)
      g->drawBlob(uint16_t(kHostCardFirstQuarter + q), int16_t(x + q * L(kHostQuarter)), y, 0, 255);
  } else if (IsTwoHalf(m_hostImage)) {
    g->drawBlob(uint16_t(m_hostImage + 1), int16_t(clientRect().x + DesignWidth() / 2), y, 0, 255);
  }
  if (m_hostImage >= kHostCardAmount) {
    WCHAR text[16] = u"$";
    WCHAR number[12];
    (void)QVFStrCatW(text, 16, QVFIntToTextW(number, 12, BonusPrize(*this)));
    drawTextAt(text, 0, int16_t(m_hostY + L(kHostCardTextY)), kFontBanner, DesignWidth(), kAlignCentre, 255);
  }
}

// ---------------------------------------------------------------------------------------------
// Power meter, countdown and prize areas.

void CAppGameForm::markPowerDirty() {
  if (CQVFGraphics* g = graphics())
    g->markDirty(clientRect().x, int16_t(clientRect().y + L(kPowerY)), int16_t(L(kPowerX) + L(kPowerWidth)),
                 L(kPowerHeight));
}

void CAppGameForm::markPrizeDirty() {
  if (CQVFGraphics* g = graphics())
    g->markDirty(int16_t(clientRect().x + L(kPrizeX)), int16_t(clientRect().y + L(kPrizeY)), L(kPrizeWidth),
                 int16_t(g->blobHeight(kPrizeBox)));
}

void CAppGameForm::markCountdownDirty() {
  // The line is drawn three rows below the panel's top, one line high: mark from the second row
  // one row more than a line, so its last row is repaired too.
  if (CQVFGraphics* g = graphics())
    g->markDirty(clientRect().x, int16_t(clientRect().y + L(kWheelPanelY) + 2), DesignWidth(),
                 int16_t(L(kLineHeight) + 1));
}

// ---------------------------------------------------------------------------------------------
// Fireworks and avatars.

void CAppGameForm::launchFirework() {
  int32_t x;
  switch (QVFRandom(3)) {
    case 0: x = 10 + int32_t(QVFRandom(20)); break;
    case 1: x = DesignWidth() / 2; break;
    default: x = DesignWidth() - 10 - int32_t(QVFRandom(20)); break;
  }
  const int32_t y = DesignHeight();
  const int shells = QVFRandom(100) < 10 ? 3 : 1;
  // The shells fly in units: the positions go through the application's scalers.
  CQVFApplication* app = application();
  const int32_t ux = app && app->xToUnits() ? app->xToUnits()(x) : x;
  const int32_t uy = app && app->yToUnits() ? app->yToUnits()(y) : y;
  for (int i = 0; i < shells && m_fireworks; ++i)
    if (m_fireworks->launch(ux, uy) < 0) break;
  m_fireworkDelay = int32_t(175 + QVFRandom(50));
}

void CAppGameForm::redrawAvatars() {
  for (uint16_t id : {APPGADGET_AVATAR0, APPGADGET_AVATAR1, APPGADGET_AVATAR2})
    if (CQVFGadget* gadget = getGadget(id)) gadget->markDirty();
}

void CAppGameForm::addPlayerAvatar(uint16_t gadgetId, int16_t x, CAppAvatar* avatar) {
  if (!gadgets()) return;
  CQVFGadgetDesc desc;
  desc.id = gadgetId;
  desc.type = QVFGADGET_CUSTOM;
  desc.x.position = int16_t(x + QVFLayout(4));
  desc.y.position = QVFLayout(3);
  desc.padding = m_gadgetPadding;
  desc.focusColour = m_focusColour;
  desc.focusAlpha = m_focusAlpha;
  AppAvatarGadgetDesc part{uint16_t(QVFLayout(15)), uint16_t(QVFLayout(14))};
  desc.part.custom = &part;
  auto* gadget = new (std::nothrow) CAppGadgetAvatar();
  if (!gadget) return;
  if (gadgets()->addGadget(&desc, gadget) >= 0) gadget->setAvatar(avatar);
}

CAppAvatar* CAppGameForm::seatAvatar(uint8_t seat) const {
  if (!m_userForm || seat >= m_playerCount || seat >= 3) return nullptr;
  return &m_userForm->placeAvatar(seat);
}

void CAppGameForm::avatarsRest() {
  for (uint8_t s = 0; s < m_playerCount; ++s)
    if (CAppAvatar* a = seatAvatar(s)) a->startRest();
}

void CAppGameForm::avatarsCheer() {
  for (uint8_t s = 0; s < m_playerCount; ++s)
    if (CAppAvatar* a = seatAvatar(s)) a->startCheer();
}

void CAppGameForm::placeBonusAvatars() {
  if (m_playerCount == 3) {
    setGadgetVisible(APPGADGET_AVATAR1, false);
    setGadgetVisible(APPGADGET_AVATAR2, false);
  }
  if (!gadgets() || !getGadget(APPGADGET_AVATAR0)) return;
  CQVFGadgetAnchor x, y;
  x.position = int16_t(QVFLayout(160) + QVFLayout(163) + QVFLayout(4));
  y.position = QVFLayout(3);
  gadgets()->setAnchors(APPGADGET_AVATAR0, x, y);
  gadgets()->layoutGadget(APPGADGET_AVATAR0);
  invalidate();
}

// ---------------------------------------------------------------------------------------------
// The screen's parts drawn over each other by design.

bool AppScreenPartsMayOverlap(AppScreenPart a, AppScreenPart b) {
  if (a > b) std::swap(a, b);
  // The pairs, the lower kind first.
  static constexpr AppScreenPart kMeant[][2] = {
      // The avatars stand in the wheel band; the panels, the tokens and the bubbles over them.
      {APPPART_BAND, APPPART_AVATAR},
      {APPPART_BAND, APPPART_PANEL},
      {APPPART_BAND, APPPART_TOKEN},
      {APPPART_BAND, APPPART_BUBBLE},
      {APPPART_BAND, APPPART_TURNS},
      {APPPART_AVATAR, APPPART_PANEL},
      {APPPART_AVATAR, APPPART_TOKEN},
      {APPPART_AVATAR, APPPART_BUBBLE},
      {APPPART_AVATAR, APPPART_TURNS},
      {APPPART_PANEL, APPPART_TOKEN},
      {APPPART_PANEL, APPPART_BUBBLE},
      {APPPART_TOKEN, APPPART_BUBBLE},
      // On the short screens the action buttons stand on the band's bottom edge, over the
      // avatars' feet.
      {APPPART_BAND, APPPART_BUTTON},
      {APPPART_BUTTON, APPPART_AVATAR},
      {APPPART_BUTTON, APPPART_SOFTKEYS},
      // The prize box stands on the board's bottom-right corner.
      {APPPART_BOARD, APPPART_PRIZE},
      // The power bar takes the marquee's line while the spin's power is chosen.
      {APPPART_MARQUEE, APPPART_POWER},
  };
  // The host walks on over the whole screen. The band's wheels and keyboard take turns in it,
  // and one contestant at a time calls a letter in a bubble.
  if (b == APPPART_HOST) return true;
  if (a == b) return a == APPPART_BAND || a == APPPART_BUBBLE;
  for (const auto& pair : kMeant)
    if (pair[0] == a && pair[1] == b) return true;
  return false;
}
