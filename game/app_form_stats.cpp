// CAppFormStats (see app_form_stats.h).
#include "game/app_form_stats.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_string.h"

namespace {

constexpr const char* kSource = "app_form_stats";
constexpr uint16_t kTitleUnits = 100;
constexpr uint32_t kPlayerAlone = 3;  // the player setting of a game without computer contestants
constexpr uint32_t kGameModeDaily = 2;
constexpr uint16_t kCommandBack = 1002, kCommandQuit = 1003, kCommandPlayAgain = 1008, kCommandDone = 1010;

// One row as it is written: a label, and the figure as money (with or without separators) or
// as a plain count. Each last-game row also names the field it consumes.
enum class Figure : uint8_t { kMoney, kMoneyPlain, kCount };

// Writes value 1234567 as "$1,234,567", or as "$1234567" without separators. The digits are
// grouped in a buffer of their own before the sign goes in front, because formatMoney() would
// count the sign as a digit. The caller's buffer needs kMoneyUnits + 1 units: the sign and a full
// digit text with its terminator.
void MoneyText(WCHAR* out, uint32_t value, bool separators) {
  WCHAR digits[CAppFormStats::kMoneyUnits] = {};
  QVFIntToTextW(digits, CAppFormStats::kMoneyUnits, value);
  if (separators) CAppFormStats::formatMoney(digits, CAppFormStats::kMoneyUnits);
  out[0] = u'$';
  QVFStrNCopyW(out + 1, digits, CAppFormStats::kMoneyUnits - 1);
}

void AddRow(CQVFGadgetTable* table, uint16_t labelId, uint32_t value, Figure figure) {
  const uint16_t row = table->addRow();
  table->setCellFromResource(0, row, labelId, 0);
  WCHAR text[CAppFormStats::kMoneyUnits + 1] = {};
  if (figure == Figure::kCount)
    QVFIntToTextW(text, CAppFormStats::kMoneyUnits, value);
  else
    MoneyText(text, value, figure == Figure::kMoney);
  table->setCellText(1, row, text, 0);
}

// Writes a last-game figure, then clears it in the user form.
template <typename T>
void AddConsumed(CQVFGadgetTable* table, uint16_t labelId, T& field, Figure figure) {
  // The figure goes to AddRow() by value before the field is cleared, so the row keeps the old
  // number. Filling the same content a second time shows zeros.
  AddRow(table, labelId, uint32_t(field), figure);
  field = 0;
}

}  // namespace

CAppFormStats::CAppFormStats() { setName("frmstats"); }

QVStatus CAppFormStats::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  const QVRect& rect = formRect();
  // This places the form at the height it has on opening. fillTable() changes that height and
  // repeats the same sum.
  const int32_t dy = int32_t(QVFLayout(239)) - QVFLayout(181) - rect.y - rect.h;
  moveBy(0, int16_t(dy), true);
  upperCaseTitle();
  return QVSTATUS_OK;
}

QVStatus CAppFormStats::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

QVStatus CAppFormStats::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON || event.id != 1) return QVSTATUS_NOTHANDLED;
  close();
  return QVSTATUS_HANDLED;
}

// Events are accepted without any work. The table isn't filled on opening: whoever opens the form
// calls fillTable() afterwards with the content it wants.
QVStatus CAppFormStats::onFormEvent(const CQVFFormEvent&) { return QVSTATUS_HANDLED; }

QVStatus CAppFormStats::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN) return QVSTATUS_NOTHANDLED;
  switch (event.itemId) {
    case kCommandBack:
    case kCommandQuit:
    case kCommandDone: close(); return QVSTATUS_HANDLED;
    case kCommandPlayAgain: {
      CAppUserForm* user = userForm();
      // The flag belongs to the user form, which AppStartGame() leaves open, so the cleared value
      // is in place when the game form opens.
      if (user) user->setResumeFlag(0);
      auto* app = dynamic_cast<CAppApplication*>(application());
      if (!app) return QVSTATUS_HANDLED;
      // The call closes the forms above the user form, which can include this one, so nothing
      // after it touches a member.
      const QVStatus r = AppStartGame(app);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

CAppUserForm* CAppFormStats::userForm() const {
  auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  // Gives null when there is no form handler, no form under that id, or a form of another class.
  // The form is looked up on each call and no pointer to it is kept.
  return forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
}

void CAppFormStats::upperCaseTitle() {
  const WCHAR* title = getTitle();
  if (!title) return;
  WCHAR upper[kTitleUnits] = {};
  QVFStrNCopyW(upper, title, kTitleUnits - 1);
  QVFUpperCaseW(upper);
  setTitle(upper);
}

QVStatus CAppFormStats::fillTable(uint32_t content) {
  CAppUserForm* user = userForm();
  auto* table = dynamic_cast<CQVFGadgetTable*>(getGadget(kTableId));
  // Both are checked before the first row is cleared, so a failed call leaves the table and the
  // last-game figures as they were.
  if (!user || !table) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  table->clearRows();
  // It must be a reference: AddConsumed() clears the fields through it, and with a copy the user
  // form would keep its figures.
  CAppUserStats& s = user->stats();
  if (content == 1) {
    AddConsumed(table, 2345, s.lastUserTotal, Figure::kMoney);
    // A player alone gets five rows, the total and the four rounds below; otherwise there are
    // nine. The four fields skipped here keep their values.
    if (user->playerSetting() != kPlayerAlone) {
      AddConsumed(table, 2346, s.lastSecondTotal, Figure::kMoney);
      AddConsumed(table, 2347, s.lastThirdTotal, Figure::kMoney);
      AddConsumed(table, 2348, s.lastRound1, Figure::kMoney);
      AddConsumed(table, 2349, s.lastRound2, Figure::kMoney);
    }
    // The labels follow on from one another, so rounds 3 to 6 take strings 2350 to 2353.
    for (uint16_t i = 0; i < 4; ++i)
      AddConsumed(table, uint16_t(2350 + i), s.lastRounds3to6[i], Figure::kMoney);
    setTitleById(kTitleString);
    setMenuId(user->gameMode() == kGameModeDaily ? kMenuDailyGame : kMenuLastGame);
  } else if (content == 2) {
    AddConsumed(table, 2345, s.lastTossUpTotal, Figure::kMoney);
    AddConsumed(table, 2363, s.lastTossUpRoundsReached, Figure::kCount);
    AddConsumed(table, 2364, s.lastTossUpBest, Figure::kMoneyPlain);
    setTitleById(kTitleString);
    setMenuId(kMenuLastGame);
  } else {
    // The overall figures go through AddRow(), which takes plain values, so they survive being
    // shown. This branch sets neither title nor menu; a caller that wants another menu sets it
    // after the call.
    AddRow(table, 2354, s.totalWinnings, Figure::kMoney);
    // "won/played" as one text.
    const auto ratio = [&](uint16_t labelId, uint16_t won, uint16_t played) {
      const uint16_t row = table->addRow();
      table->setCellFromResource(0, row, labelId, 0);
      WCHAR text[24] = {}, number[12] = {};
      QVFIntToTextW(text, 12, uint32_t(won));
      const uint16_t n = QVFStrLenW(text);
      text[n] = u'/';
      QVFIntToTextW(number, 12, uint32_t(played));
      QVFStrNCopyW(text + n + 1, number, 11);
      table->setCellText(1, row, text, 0);
    };
    ratio(2355, s.aloneWon, s.alonePlayed);
    AddRow(table, 2356, s.aloneBestRound, Figure::kMoney);
    AddRow(table, 2357, s.aloneBestGame, Figure::kMoney);
    ratio(2358, s.computerWon, s.computerPlayed);
    AddRow(table, 2359, s.computerBestRound, Figure::kMoney);
    AddRow(table, 2360, s.computerBestGame, Figure::kMoney);
    AddRow(table, 2361, s.tossUpGamesPlayed, Figure::kCount);
    AddRow(table, 2362, s.tossUpBestGame, Figure::kMoney);
  }
  // The rows set the table's height: the form fits them and stands on the bottom again.
  table->layout();
  if (CQVFGadgetHandler* g = gadgets()) g->layout();
  fitHeight();
  const QVRect& rect = formRect();
  moveBy(0, int16_t(int32_t(QVFLayout(239)) - QVFLayout(181) - rect.y - rect.h), true);
  // setTitleById() may have put in a title in the resource's own case, so the title is converted
  // again.
  upperCaseTitle();
  return QVSTATUS_OK;
}

void CAppFormStats::formatMoney(WCHAR* text, size_t capacity) {
  if (!text || capacity == 0) return;
  const size_t length = QVFStrLenW(text);
  if (length <= 1) return;
  // The first digit is left out of the count so that no separator leads the text: 3 digits need
  // none, 4 to 6 need one and 7 need two.
  const size_t commas = (length - 1) / 3;
  // The terminator counts as well: 7 digits and 2 separators fit a capacity of 10 but not one of
  // 9.
  if (length + commas + 1 > capacity) return;
  // From the right: a separator before every third character that has more to its left.
  size_t from = length, to = length + commas;
  text[to] = 0;
  size_t run = 0;
  // Working from the end keeps each digit from being overwritten before it has moved. For
  // "1234567" the digits 7, 6, 5 go to places 8, 7, 6, a comma to 5, then 4, 3, 2 to places 4, 3,
  // 2, a comma to 1, and the 1 stays at 0.
  while (from > 0) {
    text[--to] = text[--from];
    // The second test keeps "123456" from becoming ",123,456": once its 1 has moved, nothing is
    // left to separate.
    if (++run == 3 && from > 0) {
      text[--to] = u',';
      run = 0;
    }
  }
}

// Gives null when memory runs out.
CQVFObject* AppCreateStatsForm() { return new (std::nothrow) CAppFormStats; }
