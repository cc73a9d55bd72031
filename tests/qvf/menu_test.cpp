// Menus: the root kinds and the menu key, pens that close open levels, keys that reach the
// form past a hidden root or a closing popup, a menu-id change with a submenu open, Left and
// Right between a bar and its drop-downs, the button bar's cells, the full-screen switch's
// tap, drag and slide, damaged 'aMNU' records, and hand-written byte fixtures.
#include <gtest/gtest.h>

#include "qvf/qvf_menu_bar.h"
#include "qvf/qvf_menu_bar_quick.h"
#include "qvf/qvf_menu_popup.h"
#include "qvf/qvf_menu_popup_fullscreen.h"
#include "qvf/qvf_menu_quick.h"
#include "tests/qvf/menu_test_env.h"

using namespace vzmenu;

namespace {

class Menus : public MenuEnv {};

// Builds the list layout that kinds 1, 2 and 4 share. Label ids count characters: string 21 is one
// character and 22 is two, at 6 pixels each, so the widths checked further down follow from the
// label ids.
std::vector<uint8_t> Popup(std::vector<Item> items, uint8_t kind = 2, uint8_t placement = 5) {
  ListSpec s;
  s.kind = kind;
  s.placement = placement;
  s.items = std::move(items);
  return ListRecord(s);
}

// Kinds 2 and 4 differ only in the kind byte, so they share the default case. The kind 1 record
// names menu 61 as its first title's drop-down, so a test that opens that bar has to store record
// 61 first.
std::vector<uint8_t> OneOfEachKind(uint8_t kind) {
  switch (kind) {
    case 0: return QuickRecord(2, SoftKey{21, 100}, SoftKey{});
    case 1: return Popup({{61, 21, QVFITEM_SUBMENU}, {62, 22}}, 1, 1);
    case 3: {
      BarSpec b;
      b.items = {BarItem{300, 21}, BarItem{301, 22, 0}};
      return BarQuickRecord(b);
    }
    default: return Popup({{300, 21}, {301, 22, QVFITEM_MARKER | QVFITEM_SWITCH, 220, 221}}, kind);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Root kinds and the menu key.

TEST_F(Menus, SoftKeysAndButtonBarsAreShownFromTheStartAndNeverModalTheOthersToggleOnTheMenuKey) {
  // Showing the kind 1 bar opens its first title at once, so its drop-down record must be in the
  // source before the loop reaches that kind.
  PutMenu(61, Popup({{610, 21}}));
  struct Case {
    uint8_t kind;
    bool alwaysShown;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Menu ids 50 to 54 each carry their kind in the last digit, which lets the expected event
    // line be computed from the kind.
    PutMenu(uint16_t(50 + c.kind), OneOfEachKind(c.kind));
    MenuForm* f = OpenWithMenu(uint16_t(50 + c.kind));
    CQVFMenuHandler* h = f->menus();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->rootMenuType(), c.kind);
    EXPECT_EQ(h->rootMenu()->shown(), c.alwaysShown);
    EXPECT_FALSE(h->isModal());
    EXPECT_TRUE(f->isActive());
    // The first press shows a toggling root and suspends the form; the second hides it and resumes
    // the form. For kinds 0 and 3 both presses leave everything as it was, yet the key still
    // counts as taken, even though the soft-key record here has no right key.
    for (int press = 0; press < 2; ++press) {
      // Cleared on each press, so the resume line looked for after the second press cannot be left
      // over from an earlier one.
      log.clear();
      EXPECT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
      const bool shownNow = c.alwaysShown || press == 0;
      EXPECT_EQ(h->rootMenu()->shown(), shownNow) << press;
      EXPECT_EQ(h->isModal(), !c.alwaysShown && press == 0) << press;
      EXPECT_EQ(f->isActive(), c.alwaysShown || press == 1) << press;
      EXPECT_EQ(f->suspendCount(), (c.alwaysShown || press == 1) ? 0 : 1) << press;
      if (!c.alwaysShown && press == 0) {
        // The event names the top menu: a bar has opened its first title's drop-down.
        EXPECT_TRUE(Has("menu " + std::to_string(c.kind == 1 ? 61 : 50 + c.kind) + " 0"));
      }
      if (!c.alwaysShown && press == 1) {
        EXPECT_TRUE(Has("f ev 2"));  // resumed
      }
    }
    // Every round opens a form from record 1, so the last one is closed first. The pointers f and
    // h must not be used after this.
    forms()->closeAll();
  }
}

TEST_F(Menus, F2AndTheMenuKeyTakeTheRightSoftKeyF1TheLeftAndAMissingKeyPassesOn) {
  // With flags 0 a soft key sends its command to the form as a chosen item: the line "menu 1 1
  // 1001" reads menu 1, code 1, item 1001.
  PutMenu(1, QuickRecord(2, SoftKey{21, 1000}, SoftKey{22, 1001}));
  PutMenu(2, QuickRecord(2, SoftKey{}, SoftKey{22, 1001}));
  MenuForm* f = OpenWithMenu(1);
  EXPECT_EQ(f->handleKey(QVFKEY_SOFT2, 0, 1), 1);
  EXPECT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  EXPECT_EQ(f->handleKey(QVFKEY_SOFT1, 0, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"menu 1 1 1001", "menu 1 1 1001", "menu 1 1 1000"}));
  forms()->closeAll();
  f = OpenWithMenu(2);
  EXPECT_EQ(f->handleKey(QVFKEY_SOFT1, 0, 1), 2);  // no left key: the form's hook hears it
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 112"}));
}

// ---------------------------------------------------------------------------------------------
// Pens.

TEST_F(Menus, APenOutsideClosesTheOpenLevelsDownToTheMenuThatTakesItAndResumesTheFormOnce) {
  PutMenu(70, Popup({{71, 21, QVFITEM_SUBMENU}, {700, 22}}));
  PutMenu(71, Popup({{72, 21, QVFITEM_SUBMENU}, {710, 22}}));
  PutMenu(72, Popup({{720, 21}}));
  MenuForm* f = OpenWithMenu(70);
  CQVFMenuHandler* h = f->menus();
  // The menu key shows root 70, the first Enter opens 71 from row 0 and the second opens 72. A
  // failed ASSERT in here leaves only the lambda, not the test, so the checks after a call still
  // run.
  auto openThree = [&] {
    ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
    // The root keeps its selection while hidden: back to the first row.
    if (static_cast<CQVFMenuPopup*>(h->rootMenu())->selectedRow() != 0) {
      ASSERT_EQ(f->handleKey(QVFKEY_UP, 0, 1), 1);
    }
    ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
    ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
    ASSERT_EQ(h->openCount(), 3);
    ASSERT_EQ(h->topMenu()->menuId(), 72);
    // The pens below use x 5 to hit the root. If the top submenu reached that far left, it would
    // take the pen instead of being closed by it.
    ASSERT_GT(h->topMenu()->rect().x, 20);  // the submenus open to the right
    log.clear();
  };
  openThree();
  // The up on the root's second row closes both submenus; the root chooses the row.
  const QVRect root = h->rootMenu()->rect();
  // Rows are 12 high, so an offset of 12 + 3 lands three pixels inside row 1, whose item is 700.
  EXPECT_EQ(f->handlePen(QVFPEN_UP, 5, int16_t(root.y + 12 + 3)), 1);
  // The whole log is compared, which fixes two things: the choice is reported before the form
  // resumes, and closing several levels resumes the form once, not once per level.
  EXPECT_EQ(log, (std::vector<std::string>{"menu 70 1 700", "f ev 2"}));
  EXPECT_FALSE(h->rootMenu()->shown());
  // The open count includes the root even while it is hidden, so 1 is the resting value and not a
  // sign of a popup left open.
  EXPECT_EQ(h->openCount(), 1);
  Tick(f);

  // Down outside every popup is taken and closes nothing; the up outside closes all three.
  openThree();
  EXPECT_EQ(f->handlePen(QVFPEN_DOWN, 230, 300), 1);
  EXPECT_EQ(h->openCount(), 3);
  EXPECT_EQ(f->handlePen(QVFPEN_UP, 230, 300), 1);
  EXPECT_EQ(h->openCount(), 1);
  EXPECT_FALSE(h->rootMenu()->shown());
  EXPECT_EQ(log, (std::vector<std::string>{"f ev 2"}));
  EXPECT_TRUE(f->isActive());

  // While the root is hidden no menu hears a pen.
  log.clear();
  // Asks the handler directly and not through the form, so the 2 is the menus' own answer, with
  // nothing added by the form's pen handling.
  EXPECT_EQ(h->handlePen(QVFPEN_UP, 5, 15), 2);
  EXPECT_TRUE(log.empty());
}

// The rows cover offsets 0 to 11 and 12 to 23. Offset 24, equal to the height, would divide to a
// row 2 that does not exist; it has to count as row 1 and choose 751.
TEST_F(Menus, APenOnTheInnerBottomEdgeOfAPopupIsItsLastRow) {
  PutMenu(75, Popup({{750, 21}, {751, 22}}));
  MenuForm* f = OpenWithMenu(75);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  const QVRect r = f->menus()->rootMenu()->rect();
  ASSERT_EQ(r.h, 24);  // two rows of 12, no frame
  log.clear();
  EXPECT_EQ(f->handlePen(QVFPEN_UP, int16_t(r.x + 1), int16_t(r.y + r.h)), 1);
  EXPECT_EQ(log.front(), "menu 75 1 751");
}

TEST_F(Menus, ClosingASubmenuMarksItsRectangleForTheFormBelowToRedraw) {
  PutMenu(76, Popup({{77, 21, QVFITEM_SUBMENU}}));
  PutMenu(77, Popup({{770, 21}}));
  MenuForm* f = OpenWithMenu(76);
  CQVFMenuHandler* h = f->menus();
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
  const QVRect sub = h->topMenu()->rect();
  // Drawing the frame uses up the marks made by opening the menus, so a rectangle found later can
  // only come from the close.
  Frame();
  // Looks for the centre of the submenu among the rectangles to be presented. Neighbouring marks
  // may be merged or split, so comparing whole rectangles would be too strict.
  auto presented = [&] {
    gfx()->buildPresentRects();
    const int cx = sub.x + sub.w / 2, cy = sub.y + sub.h / 2;
    for (const QVRect& r : gfx()->updateRegion().presentRects())
      if (r.x <= cx && cx < r.x + r.w && r.y <= cy && cy < r.y + r.h) return true;
    return false;
  };
  // A precondition: if the centre were still marked here, the check after the close would pass
  // without proving anything.
  ASSERT_FALSE(presented());
  h->closeTop();
  EXPECT_TRUE(presented());
}

TEST_F(Menus, HidingAFullScreenMenuMarksTheWholeDimmedScreen) {
  PutMenu(78, Popup({{780, 21}}, 4));
  MenuForm* f = OpenWithMenu(78);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  const QVRect panel = f->menus()->rootMenu()->rect();
  // The corner tested below has to lie well above the panel, or marking the panel alone would
  // satisfy the check.
  ASSERT_GT(panel.y, 20);
  Frame();
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  gfx()->buildPresentRects();
  bool corner = false;
  for (const QVRect& r : gfx()->updateRegion().presentRects())
    corner |= r.x <= 2 && r.y <= 2 && r.w > 0 && r.h > 0;
  EXPECT_TRUE(corner);  // above the panel, where only the dimming was
}

// ---------------------------------------------------------------------------------------------
// Keys past hidden and closing menus.

TEST_F(Menus, AHiddenPopupRootLetsKeysReachTheFormAShownOneTakesThem) {
  PutMenu(80, Popup({{800, 21}, {801, 22}}));
  MenuForm* f = OpenWithMenu(80);
  EXPECT_EQ(f->handleKey(QVFKEY_DOWN, 0, 1), 2);
  EXPECT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 2);  // the hidden root's first item is not chosen
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 40", "f onKey 13"}));
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  auto* popup = static_cast<CQVFMenuPopup*>(f->menus()->rootMenu());
  // Still the first row: the Down sent while the root was hidden went to the form and did not move
  // the selection behind its back.
  EXPECT_EQ(popup->selectedRow(), 0);
  log.clear();
  EXPECT_EQ(f->handleKey(QVFKEY_DOWN, 0, 1), 1);
  EXPECT_EQ(popup->selectedRow(), 1);
  EXPECT_TRUE(log.empty());
}

// A result of 2 alone does not show who saw the key, because a key that the form's hook hears can
// return 2 as well. The empty log is what proves that the modal menu ended the key's path.
TEST_F(Menus, AModalMenusAnswerIsFinalEvenWhenItTakesNothing) {
  PutMenu(80, Popup({{800, 21}, {801, 22}}));
  MenuForm* f = OpenWithMenu(80);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  ASSERT_TRUE(f->menus()->isModal());
  log.clear();
  EXPECT_EQ(f->handleKey(u'x', 0, 0), 2);
  EXPECT_EQ(f->handleKey(u'7', 0, 0), 2);
  EXPECT_TRUE(log.empty()) << "neither the form's hook nor its gadgets hear the key";
}

TEST_F(Menus, APopupClosedByATapTakesNoEnterBeforeTheNextUpdate) {
  // Flag 0x02 turns the command into a menu id: the right soft key opens popup 86 instead of
  // sending 86 to the form. The root stays the soft-key menu, so two menus are open.
  PutMenu(85, QuickRecord(2, SoftKey{21, 1000}, SoftKey{22, 86, 0x02}));
  PutMenu(86, Popup({{860, 21}}));
  MenuForm* f = OpenWithMenu(85);
  CQVFMenuHandler* h = f->menus();
  ASSERT_EQ(f->handleKey(QVFKEY_SOFT2, 0, 1), 1);
  ASSERT_EQ(h->openCount(), 2);
  ASSERT_TRUE(h->isModal());
  EXPECT_EQ(f->handlePen(QVFPEN_UP, 100, 100), 1);  // outside the popup and the keys
  ASSERT_EQ(h->openCount(), 1);
  log.clear();
  // No tick may be added before this key. The case covers the time between the tap that closes the
  // popup and the next update, when the closed popup must no longer choose its item 860.
  EXPECT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 13"}));
}

// ---------------------------------------------------------------------------------------------
// A change of the form's menu id.

TEST_F(Menus, AMenuIdChangeWithASubmenuOpenFiresNothingAndLeavesTheFormActive) {
  PutMenu(90, QuickRecord(2, SoftKey{21, 1000}, SoftKey{22, 91, 0x02}));
  PutMenu(91, Popup({{910, 21}}));
  PutMenu(92, QuickRecord(2, SoftKey{21, 1000}, SoftKey{22, 920}));
  MenuForm* f = OpenWithMenu(90);
  ASSERT_EQ(f->handleKey(QVFKEY_SOFT2, 0, 1), 1);
  ASSERT_TRUE(f->menus()->isModal());
  ASSERT_EQ(f->suspendCount(), 1);
  // The submenu is still open and the form still suspended when the id changes, so the replacement
  // has to undo both.
  f->setMenuId(92);
  log.clear();
  Tick(f);
  EXPECT_EQ(f->menus()->rootMenuId(), 92);
  // Count matches by prefix, so this rules out a choice of either key of the new menu, such as
  // "menu 92 1 920", whatever other events the new root sends.
  EXPECT_EQ(Count("menu 92 1"), 0);
  EXPECT_EQ(f->suspendCount(), 0);
  EXPECT_TRUE(f->isActive());
  EXPECT_EQ(f->menus()->openCount(), 1);
}

TEST_F(Menus, AMenuIdChangeWhileABarIsOpenOpensTheNewBarWithTheFormSuspendedOnce) {
  // Both bars name drop-down 95, so the open count is 2 before and after the change and the root
  // id is what tells the bars apart.
  PutMenu(93, Popup({{95, 21, QVFITEM_SUBMENU}}, 1, 1));
  PutMenu(94, Popup({{95, 22, QVFITEM_SUBMENU}}, 1, 1));
  PutMenu(95, Popup({{950, 21}}));
  MenuForm* f = OpenWithMenu(93);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  ASSERT_EQ(f->menus()->openCount(), 2);
  f->setMenuId(94);
  Tick(f);
  CQVFMenuHandler* h = f->menus();
  EXPECT_EQ(h->rootMenuId(), 94);
  EXPECT_TRUE(h->rootMenu()->shown());
  EXPECT_EQ(h->openCount(), 2);  // the bar opened its first title again
  // The old bar's suspension must be given back or carried over exactly once. A count of 2 would
  // leave the form suspended after the menu key below, and 0 would leave it active under a modal
  // menu.
  EXPECT_EQ(f->suspendCount(), 1);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  EXPECT_EQ(f->suspendCount(), 0);
}

TEST_F(Menus, DroppingAHandlerWhoseMenuIsModalGivesTheFormsSuspensionBack) {
  PutMenu(96, Popup({{960, 21}}));
  // Menu id 0xFFFF gives the form no root menu, so the suspension counted here comes only from the
  // handler the test creates itself.
  MenuForm* f = OpenWithMenu(0xFFFF);
  // The first round deletes the handler while its menu is modal; the second calls destroyAll
  // before the delete. The suspension has to be returned in both, and not twice in the second.
  for (bool destroyFirst : {false, true}) {
    auto* h = new CQVFMenuHandler(f);
    ASSERT_EQ(h->openRootMenu(96), 0);
    h->toggleRootMenu();
    ASSERT_TRUE(h->isModal());
    ASSERT_EQ(f->suspendCount(), 1);
    if (destroyFirst) h->destroyAll();
    delete h;
    EXPECT_EQ(f->suspendCount(), 0) << destroyFirst;
  }
}

// ---------------------------------------------------------------------------------------------
// The menu bar.

TEST_F(Menus, LeftAndRightMoveBetweenABarsTitlesThroughTheirDropDowns) {
  PutMenu(100,
          Popup({{101, 21, QVFITEM_SUBMENU}, {102, 22, QVFITEM_SUBMENU}, {103, 23, QVFITEM_SUBMENU}}, 1, 1));
  // Each drop-down gets one item, numbered ten times its menu id, so menu 101 holds item 1010.
  for (uint16_t id : {101, 102, 103}) PutMenu(id, Popup({{uint16_t(id * 10), 21}}));
  MenuForm* f = OpenWithMenu(100);
  CQVFMenuHandler* h = f->menus();
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  auto* bar = static_cast<CQVFMenuBar*>(h->rootMenu());
  ASSERT_EQ(h->topMenu()->menuId(), 101);
  EXPECT_TRUE(h->topMenu()->openedFromBar());
  EXPECT_EQ(h->topMenu()->rect().y, bar->rect().y + bar->rect().h);  // under the bar
  EXPECT_EQ(bar->titleWidth(0), 6 + 2 * 12);                         // "a" and two insets of two spaces
  struct Step {
    uint16_t key;
    uint16_t top;
    int title;
  } steps[] = {{QVFKEY_RIGHT, 102, 1}, {QVFKEY_RIGHT, 103, 2}, {QVFKEY_RIGHT, 101, 0}, {QVFKEY_LEFT, 103, 2}};
  for (const Step& s : steps) {
    EXPECT_EQ(f->handleKey(s.key, 0, 1), 1);
    EXPECT_EQ(h->topMenu()->menuId(), s.top);
    EXPECT_EQ(bar->selectedTitle(), s.title);
    EXPECT_EQ(h->topMenu()->rect().x, bar->titleX(s.title));
    // Moving along the bar replaces the drop-down and does not stack a new one, so the count stays
    // at the bar plus one.
    EXPECT_EQ(h->openCount(), 2);
  }
  // An update after the quick changes must not drop the current drop-down together with those that
  // were closed.
  Tick(f);
  EXPECT_EQ(h->openCount(), 2);
  EXPECT_TRUE(h->isModal());
}

TEST_F(Menus, ABarWhoseFirstTitleOpensABarStopsAtTheNestingLimit) {
  // The bar's only title opens the same bar again. As a shown bar opens its first title by itself,
  // one press of the menu key would recurse without end if nesting had no limit.
  PutMenu(130, Popup({{130, 21, QVFITEM_SUBMENU}}, 1, 1));
  MenuForm* f = OpenWithMenu(130);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  EXPECT_EQ(f->menus()->openCount(), 1 + CQVFMenuHandler::kMaxNesting);
  // A single press has to close the full stack, not just its top level.
  EXPECT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  EXPECT_FALSE(f->menus()->isModal());
  EXPECT_TRUE(f->isActive());
}

// ---------------------------------------------------------------------------------------------
// The button bar.

TEST_F(Menus, ButtonBarCellsShareTheWidthAndTheSelectionAndSubmenusSitOnTheAverageCell) {
  BarSpec b;
  b.items = {BarItem{300}, BarItem{111, 0xFFFF, QVFITEM_SUBMENU}, BarItem{302}, BarItem{303}};
  b.items[3].icon = 241;  // 150 wide
  PutMenu(110, BarQuickRecord(b));
  PutMenu(111, Popup({{1110, 21}}));
  MenuForm* f = OpenWithMenu(110);
  auto* bar = static_cast<CQVFMenuBarQuick*>(f->menus()->rootMenu());
  ASSERT_EQ(bar->shownItems(), 4);
  // The wide icon needs 150 of the 240 pixels, and the other three cells share the remaining 90,
  // so each gets 30. The average is taken over the full width: 240 / 4 = 60.
  EXPECT_EQ(bar->cellWidth(0), 30);
  EXPECT_EQ(bar->cellWidth(1), 30);
  EXPECT_EQ(bar->cellWidth(2), 30);
  EXPECT_EQ(bar->cellWidth(3), 150);
  EXPECT_EQ(bar->averageCellWidth(), 60);
  EXPECT_EQ(bar->rect().y, 320 - 30);

  // A press on the second cell (x 30..59) draws the selection at x 60.
  ASSERT_EQ(f->handlePen(QVFPEN_DOWN, 45, 300), 1);
  EXPECT_EQ(bar->pressedCell(), 1);
  gfx()->requestFullRedraw();
  Frame();
  // The selection picture is 30 wide and sits at cell index times average width, 1 * 60, so it
  // covers x 60 to 89. The pixels on either side show that it was neither stretched nor placed at
  // the cell's own x of 30.
  EXPECT_EQ(Px(60, 305), 0xF800);
  EXPECT_EQ(Px(89, 305), 0xF800);
  EXPECT_NE(Px(59, 305), 0xF800);
  EXPECT_NE(Px(90, 305), 0xF800);

  // Lifting on it opens its submenu at x 60, bottom edge on the bar's top.
  ASSERT_EQ(f->handlePen(QVFPEN_UP, 45, 300), 1);
  CQVFMenu* sub = f->menus()->topMenu();
  ASSERT_EQ(sub->menuId(), 111);
  EXPECT_EQ(sub->rect().x, 60);
  EXPECT_EQ(sub->rect().y + sub->rect().h, 290);
}

TEST_F(Menus, AButtonBarTapChoosesOnlyWhenLiftedOnThePressedItemAndKeysPassThrough) {
  BarSpec b;
  // Three equal icons split 240 into cells of 80, so x 10, 100 and 200 used below fall on items 0,
  // 1 and 2.
  b.items = {BarItem{300}, BarItem{301}, BarItem{302}};
  // This assignment replaces the default flags, so QVFITEM_NOTITLE has to be repeated: without it
  // BarQuickRecord writes no icon for the item.
  b.items[2].flags = QVFITEM_NOTITLE | QVFITEM_DISABLED;
  PutMenu(112, BarQuickRecord(b));
  MenuForm* f = OpenWithMenu(112);
  auto* bar = static_cast<CQVFMenuBarQuick*>(f->menus()->rootMenu());
  EXPECT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 13"}));
  log.clear();
  (void)f->handlePen(QVFPEN_DOWN, 10, 300);
  (void)f->handlePen(QVFPEN_MOVE, 100, 300);  // onto another item: released
  (void)f->handlePen(QVFPEN_UP, 100, 300);
  EXPECT_EQ(Count("menu"), 0);
  (void)f->handlePen(QVFPEN_DOWN, 200, 300);  // disabled: not pressed
  EXPECT_EQ(bar->pressedCell(), -1);
  (void)f->handlePen(QVFPEN_UP, 200, 300);
  EXPECT_EQ(Count("menu"), 0);
  (void)f->handlePen(QVFPEN_DOWN, 10, 300);
  (void)f->handlePen(QVFPEN_UP, 12, 300);
  EXPECT_TRUE(Has("menu 112 1 300"));
  EXPECT_EQ(bar->pressedCell(), -1);
  // Unlike a popup root, which hides after an ordinary choice, the button bar stays on screen.
  EXPECT_TRUE(bar->shown());
}

// ---------------------------------------------------------------------------------------------
// The full-screen menu's switch.

class FullScreenSwitch : public MenuEnv {
 protected:
  void SetUp() override {
    MenuEnv::SetUp();
    // The "on" picture is 30 wide and the "off" picture 20, which leaves the knob a travel of 10.
    // The drag and slide numbers in the tests below rest on that.
    PutMenu(120, Popup({{121, 21, QVFITEM_MARKER | QVFITEM_SWITCH, 220, 221}, {122, 22}}, 4));
    f = OpenWithMenu(120);
    // The form flips the switch when it is told.
    f->onMenuHook = [this](const CQVFMenuEvent& e) {
      // The event sent when a menu opens carries no item id, so testing for 121 keeps the switch
      // from flipping as soon as the menu is shown.
      if (e.code == QVFMENU_SHOWN && e.itemId == 121) {
        const bool on = menu()->item(0)->flags & QVFITEM_ON;
        f->setMenuItemFlags(121, on ? 0 : QVFITEM_ON);
      }
    };
    ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
    log.clear();
    // The switch starts at x 208, so pens at 210 fall on it and a pen at 20 falls on the row's
    // text.
    ASSERT_EQ(menu()->switchX(), 240 - 32);  // metric 8 + the "on" picture
    ASSERT_EQ(menu()->rect().y, (320 - 24) / 2);
  }
  CQVFMenuPopupFullScreen* menu() const {
    return static_cast<CQVFMenuPopupFullScreen*>(f->menus()->rootMenu());
  }
  // Keeps y three pixels inside the first row, the switch's, and expects the menu to take each pen
  // event, including those that choose nothing.
  void Pen(uint32_t type, int x) {
    EXPECT_EQ(f->handlePen(type, int16_t(x), int16_t(menu()->rect().y + 3)), 1);
  }

  MenuForm* f = nullptr;
};

TEST_F(FullScreenSwitch, ATapOnTheKnobChoosesItAndTheFlippedSwitchSlidesForTwentyTicks) {
  Pen(QVFPEN_DOWN, 210);
  Pen(QVFPEN_UP, 210);
  EXPECT_EQ(log, (std::vector<std::string>{"menu 120 1 121", "menu 120 0 121"}));
  const QVFMenuItem* it = menu()->item(0);
  EXPECT_TRUE(it->flags & QVFITEM_ON);
  // The slide takes two ticks per pixel, so a travel of 10 gives 20. The flag has already changed;
  // the offset of 10 shows the knob at its old place and shrinks to 0 as the ticks run out.
  EXPECT_EQ(it->slideTicks, 20);
  EXPECT_EQ(it->knobOffset, 10);
  EXPECT_TRUE(f->menus()->isModal());  // a switch keeps the menu open
  for (int t = 0; t < 10; ++t) Tick(f);
  EXPECT_EQ(it->slideTicks, 10);
  EXPECT_EQ(it->knobOffset, 5);
  for (int t = 0; t < 10; ++t) Tick(f);
  EXPECT_EQ(it->slideTicks, 0);
  EXPECT_EQ(it->knobOffset, 0);
}

// At x 218 the knob is 8 along its travel of 10 and still nothing is chosen, so the middle that
// counts is not half the travel. The way back follows the rule of two ticks per pixel: 8 * 2 = 16.
TEST_F(FullScreenSwitch, ADragShortOfTheMiddleSlidesBackAndPastItChooses) {
  Pen(QVFPEN_DOWN, 210);
  Pen(QVFPEN_MOVE, 218);
  const QVFMenuItem* it = menu()->item(0);
  EXPECT_TRUE(it->dragging);
  EXPECT_EQ(it->knobOffset, 8);
  Pen(QVFPEN_UP, 218);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(it->flags & QVFITEM_ON);
  EXPECT_EQ(it->slideTicks, 16);
  // Letting the slide run out puts the knob at rest, so the second drag starts from offset 0.
  for (int t = 0; t < 16; ++t) Tick(f);
  EXPECT_EQ(it->knobOffset, 0);

  Pen(QVFPEN_DOWN, 210);
  Pen(QVFPEN_MOVE, 236);
  // The pen moved 26 pixels, but the offset may not exceed the travel or the knob would leave its
  // picture.
  EXPECT_EQ(it->knobOffset, 10);  // held to the travel
  Pen(QVFPEN_UP, 236);
  EXPECT_EQ(log, (std::vector<std::string>{"menu 120 1 121", "menu 120 0 121"}));
  EXPECT_TRUE(it->flags & QVFITEM_ON);
}

TEST_F(FullScreenSwitch, ATapOnTheRowsTextOrAMoveOfFiveChoosesNothingButAMoveOfSixDrags) {
  Pen(QVFPEN_DOWN, 20);
  Pen(QVFPEN_UP, 20);
  EXPECT_TRUE(log.empty());
  Pen(QVFPEN_DOWN, 210);
  Pen(QVFPEN_MOVE, 215);
  EXPECT_FALSE(menu()->item(0)->dragging);
  // The distance is measured from where the pen went down, not from the last move: 216 is one
  // pixel after 215 but six from 210, which starts the drag.
  Pen(QVFPEN_MOVE, 216);
  EXPECT_TRUE(menu()->item(0)->dragging);
  Pen(QVFPEN_UP, 216);
  EXPECT_TRUE(log.empty());
}

TEST_F(Menus, AFullScreenSwitchWithoutTravelFlipsWithoutASlideAndEnterChoosesIt) {
  // The same picture serves for on and off, so the travel is 30 - 30 = 0 and there is nothing to
  // slide; the item must not be left with ticks to count.
  PutMenu(125, Popup({{126, 21, QVFITEM_MARKER | QVFITEM_SWITCH, 220, 220}}, 4));
  MenuForm* f = OpenWithMenu(125);
  f->onMenuHook = [f](const CQVFMenuEvent& e) {
    if (e.code == QVFMENU_SHOWN && e.itemId == 126) f->setMenuItemFlags(126, QVFITEM_ON);
  };
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  log.clear();
  ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"menu 125 1 126", "menu 125 0 126"}));
  auto* m = static_cast<CQVFMenuPopupFullScreen*>(f->menus()->rootMenu());
  EXPECT_TRUE(m->item(0)->flags & QVFITEM_ON);
  EXPECT_EQ(m->item(0)->slideTicks, 0);
  EXPECT_EQ(m->item(0)->knobOffset, 0);
}

TEST_F(Menus, TheFullScreenBackButtonAndLeftCloseOneLevel) {
  PutMenu(127, Popup({{128, 21, QVFITEM_SUBMENU}}, 4));
  PutMenu(128, Popup({{1280, 22}}, 4));
  MenuForm* f = OpenWithMenu(127);
  // The style is fetched as a copy, changed and set back before the menu is shown, so both the
  // root and the submenu are laid out with the title bar and the back button.
  QVFMenuStyle style = f->menus()->style();
  style.words[CQVFMenuPopupFullScreen::kTitleBar] = 250;
  style.words[CQVFMenuPopupFullScreen::kBackFont] = 0;
  style.words[CQVFMenuPopupFullScreen::kBackPieces] = 251;
  style.words[CQVFMenuPopupFullScreen::kBackPieces + 1] = 252;
  style.words[CQVFMenuPopupFullScreen::kBackPieces + 2] = 253;
  f->menus()->setStyle(style);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
  CQVFMenuHandler* h = f->menus();
  ASSERT_EQ(h->topMenu()->menuId(), 128);
  auto* sub = static_cast<CQVFMenuPopupFullScreen*>(h->topMenu());
  EXPECT_EQ(sub->styleWord(CQVFMenuPopupFullScreen::kTitleId), 21);  // the chosen item's label
  const QVRect back = sub->backButton();
  ASSERT_EQ(back.w, 12 + 12);  // the caps alone: the parent has no title to label it
  (void)f->handlePen(QVFPEN_DOWN, int16_t(back.x + 2), int16_t(back.y + 2));
  (void)f->handlePen(QVFPEN_UP, int16_t(back.x + 2), int16_t(back.y + 2));
  EXPECT_EQ(h->openCount(), 1);
  EXPECT_TRUE(h->rootMenu()->shown());
  // The root keeps its selected row when the submenu closes, so Enter opens 128 again without any
  // move.
  ASSERT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
  ASSERT_EQ(h->openCount(), 2);
  EXPECT_EQ(f->handleKey(QVFKEY_LEFT, 0, 1), 1);
  EXPECT_EQ(h->openCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Degenerate menus: no items, pieces of no size.

TEST_F(Menus, MenusWithoutItemsAndWithPiecesOfNoSizeStepDrawAndTakeKeys) {
  // Most calls here have no expected result. The test passes if dividing by a row count, a piece
  // width or a height of 0 neither crashes nor loops forever.
  for (uint8_t kind : {1, 2, 4}) {
    SCOPED_TRACE(int(kind));
    ListSpec s;
    s.kind = kind;
    for (uint16_t& b : s.frame) b = 150;  // a piece that is not loaded: 0 x 0
    PutMenu(uint16_t(140 + kind), ListRecord(s));
    MenuForm* f = OpenWithMenu(uint16_t(140 + kind));
    ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
    for (uint16_t k : {QVFKEY_DOWN, QVFKEY_UP, QVFKEY_RIGHT, QVFKEY_LEFT, QVFKEY_ENTER})
      (void)f->handleKey(k, 0, 1);
    (void)f->handlePen(QVFPEN_DOWN, 0, 0);
    (void)f->handlePen(QVFPEN_UP, 0, 0);
    gfx()->requestFullRedraw();
    Frame();
    forms()->closeAll();
  }
  BarSpec b;
  b.background = 150;
  b.items = {BarItem{300, 0xFFFF, 0}};
  b.items[0].pieces[0] = 251;
  // A button's label width is rounded up to a multiple of the middle piece's width, so a middle of
  // width 0 reaches that division.
  b.items[0].pieces[1] = 150;  // a middle of no width
  b.items[0].pieces[2] = 253;
  PutMenu(143, BarQuickRecord(b));
  MenuForm* f = OpenWithMenu(143);
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_EQ(f->menus()->rootMenuType(), 3);
}

TEST_F(Menus, AFadedMenuIsNotDrawnAtFullFadeAndReachesFullVisibilityInThirteenTicks) {
  PutMenu(145, Popup({{1450, 21}, {1451, 22}}));
  MenuForm* f = OpenWithMenu(145);
  f->menus()->setFade(true);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  CQVFMenu* m = f->menus()->rootMenu();
  EXPECT_EQ(m->fadeLevel(), 255);
  const QVRect r = m->rect();
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_NE(Px(r.x + 1, r.y + 1), 0x001F);  // nothing of the popup yet
  for (int t = 0; t < 12; ++t) Tick(f);
  // The level drops by 20 a tick: 255 - 12 * 20 = 15. The thirteenth step would give -5 and has to
  // stop at 0.
  EXPECT_EQ(m->fadeLevel(), 15);
  Tick(f);
  EXPECT_EQ(m->fadeLevel(), 0);
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_EQ(Px(r.x + 1, r.y + 13), 0x001F);  // the background (the first row is highlighted)
}

// ---------------------------------------------------------------------------------------------
// Damaged records.

TEST_F(Menus, RecordsCutAtEveryLengthFailTheOpenWithoutLeakingOrReadingPastTheEnd) {
  PutMenu(61, Popup({{610, 21}}));
  BarSpec bar;
  bar.items = {BarItem{300, 21}, BarItem{301, 22, 0}};
  const std::vector<std::vector<uint8_t>> records = {
      QuickRecord(2, SoftKey{21, 100}, SoftKey{22, 101}),
      Popup({{61, 21, QVFITEM_SUBMENU}, {62, 22}}, 1, 1),
      Popup({{300, 21}, {301, 0xFFFF, QVFITEM_SEPARATOR}}, 2),
      BarQuickRecord(bar),
      Popup({{300, 21}, {301, 22, QVFITEM_MARKER | QVFITEM_SWITCH, 220, 221}}, 4),
  };
  MenuForm* f = OpenWithMenu(0xFFFF);
  for (const auto& full : records) {
    SCOPED_TRACE(int(full[0]));
    {
      // The uncut record must open first, so that the failures below come from the cut and not
      // from a mistake in the record.
      PutMenu(150, full);
      CQVFMenuHandler h(f);
      ASSERT_EQ(h.openRootMenu(150), 0);
      EXPECT_EQ(h.rootMenuId(), 150);
    }
    // From 1 byte on (the test source's empty record has no data, so its handle gives nothing
    // back and is not counted here).
    for (size_t n = 0; n < full.size(); ++n) {
      const int before = source->outstanding();
      PutMenu(150, std::vector<uint8_t>(full.begin(), full.begin() + long(n)));
      CQVFMenuHandler h(f);
      // An empty record gives the same status as one that does not exist; from one byte on the
      // reader runs out of data and says so. In neither case may a root or an open menu be left in
      // the handler.
      EXPECT_EQ(h.openRootMenu(150), n == 0 ? QVSTATUS_BADSTATE : QVSTATUS_NODATA) << n;
      EXPECT_EQ(h.rootMenuId(), 0xFFFF);
      EXPECT_EQ(h.openCount(), 0);
      // A failed open has to give its record back, so the source's count of handles in use returns
      // to the value taken before.
      if (n > 0) { EXPECT_EQ(source->outstanding(), before) << n; }
    }
  }
}

// The gap is an index into a table of 256 values: 7 gives 7 and 255 gives 240. 0xFFFF stands for
// no gap, and 0xFFFE shows that this exception is the single value and not a range.
TEST_F(Menus, AButtonBarGapIndexPastTheLayoutTableOrAnUnknownKindFailsTheOpen) {
  MenuForm* f = OpenWithMenu(0xFFFF);
  struct Case {
    uint16_t gap;
    QVStatus status;
    int16_t value;
  } cases[] = {{0xFFFF, 0, 0},
               {0, 0, 0},
               {7, 0, 7},
               {255, 0, 240},
               {256, QVSTATUS_NODATA, 0},
               {0xFFFE, QVSTATUS_NODATA, 0}};
  for (const Case& c : cases) {
    BarSpec b;
    b.gapIndex = c.gap;
    b.items = {BarItem{300}};
    PutMenu(151, BarQuickRecord(b));
    CQVFMenuHandler h(f);
    EXPECT_EQ(h.openRootMenu(151), c.status) << c.gap;
    if (c.status == 0) {
      EXPECT_EQ(static_cast<CQVFMenuBarQuick*>(h.rootMenu())->iconGap(), c.value) << c.gap;
    }
  }
  std::vector<uint8_t> unknown = QuickRecord(2, SoftKey{}, SoftKey{});
  // The first byte is the kind, and 4 is the highest one used in these tests. The rest of the
  // record is well formed, so only the kind can cause the failure.
  unknown[0] = 5;
  PutMenu(152, unknown);
  CQVFMenuHandler h(f);
  EXPECT_EQ(h.openRootMenu(152), QVSTATUS_NOMEMORY);
  EXPECT_EQ(h.openRootMenu(153), QVSTATUS_BADSTATE);  // no such record
}

// ---------------------------------------------------------------------------------------------
// Hand-written records: a byte-order mistake shared by a builder and the reader shows here.

TEST_F(Menus, AHandWrittenSoftKeyRecordPlacesItsKeysAtTheBottomOrTheTop) {
  // Words are stored high byte first: 0x03 0xE8 is 1000. The size is a 4-byte header plus two keys
  // of 11 bytes.
  const uint8_t bottom[26] = {
      0x00, 0x02, 0x00, 0x00,                                            // kind 0, bottom, font 0
      0x00, 0x15, 0x03, 0xE8, 0x00, 0x00, 0xC9, 0xFF, 0x00, 0xC8, 0xFF,  // left: "a", 1000
      0x00, 0x16, 0x03, 0xE9, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0xC8, 0xC0,  // right: "aa", 1001
  };
  PutMenu(1, std::vector<uint8_t>(bottom, bottom + 26));
  MenuForm* f = OpenWithMenu(1);
  auto* quick = static_cast<CQVFMenuQuick*>(f->menus()->rootMenu());
  EXPECT_EQ(quick->key(0).command, 1000);
  EXPECT_EQ(quick->key(0).pressedBlob, 201);
  EXPECT_EQ(quick->key(1).command, 1001);
  EXPECT_EQ(quick->key(1).pressedBlob, 0xFFFF);
  EXPECT_EQ(quick->key(1).pressedAlpha, 0x80);
  EXPECT_EQ(quick->key(1).normalAlpha, 0xC0);
  // The key picture is 40 by 20, so on the 240 by 320 screen the bottom row starts at y 300 and
  // the right key at x 200.
  EXPECT_EQ(quick->key(0).y, 300);
  EXPECT_EQ(quick->key(1).x, 200);
  EXPECT_EQ(quick->rect().y, 300);
  EXPECT_EQ(quick->rect().h, 20);
  // A tap on the right key chooses it; a press dragged off and lifted outside chooses nothing.
  EXPECT_EQ(f->handlePen(QVFPEN_DOWN, 220, 310), 1);
  // The point (240, 320) is 200 + 40 and 300 + 20, just past the key's last pixel, and still
  // counts as on the key: the edges are inclusive, as in the popup.
  EXPECT_EQ(f->handlePen(QVFPEN_UP, 240, 320), 1);
  EXPECT_EQ(f->handlePen(QVFPEN_DOWN, 0, 300), 1);
  EXPECT_EQ(f->handlePen(QVFPEN_MOVE, 100, 100), 1);
  // The up is taken although it lies far from the keys, because the press began on one.
  EXPECT_EQ(f->handlePen(QVFPEN_UP, 100, 100), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"menu 1 1 1001"}));
  forms()->closeAll();

  uint8_t top[26];
  std::copy(bottom, bottom + 26, top);
  // Only the placement byte changes, so the different positions below come from it alone.
  top[1] = 0x01;
  PutMenu(2, std::vector<uint8_t>(top, top + 26));
  f = OpenWithMenu(2);
  quick = static_cast<CQVFMenuQuick*>(f->menus()->rootMenu());
  EXPECT_EQ(quick->key(0).y, 0);
  EXPECT_EQ(quick->rect().y, 0);
  EXPECT_EQ(quick->rect().h, 20);
}

// The disabled flag sits in the high byte of the flag word, 0x01 0x00. A reader that kept only the
// low byte would lose it and the second row could be selected.
TEST_F(Menus, AHandWrittenPopupRecordReadsItsColoursItemsAndWholeFlagWords) {
  const uint8_t bytes[] = {
      0x02, 0x00,                          // kind 2, no placement bits: top left
      0xFF, 0x00, 0x00, 0xFF,              // background: alpha 255, blue
      0x80, 0xFF, 0x00, 0x00,              // highlight: alpha 128, red
      0x40, 0x80, 0x80, 0x80,              // disabled tint
      0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // font 0, alpha 255, no disabled font, alpha 255
      0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,  // no frame
      0xFF, 0x00, 0xE6, 0x00, 0xE6,                                // frame alpha, markers 230, 230
      0x00, 0x02,                                                  // two items
      0x01, 0x2C, 0x00, 0x15, 0x00, 0x08, 0x00, 0xDC, 0x00, 0xDD,  // 300 "a" marker on 220 off 221
      0x01, 0x2D, 0x00, 0x16, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // 301 "aa" disabled from the record
  };
  PutMenu(3, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  MenuForm* f = OpenWithMenu(3);
  ASSERT_EQ(f->handleKey(QVFKEY_MENU, 0, 0), 1);
  auto* popup = static_cast<CQVFMenuPopup*>(f->menus()->rootMenu());
  const QVFMenuList& l = popup->list();
  // Colours come as alpha, red, green, blue and are reduced to 16 bits with 5, 6 and 5 bits: full
  // blue becomes 0x001F and full red 0xF800.
  EXPECT_EQ(l.backgroundColour, 0x001F);
  EXPECT_EQ(l.highlightColour, 0xF800);
  EXPECT_EQ(l.highlightAlpha, 0x80);
  ASSERT_EQ(l.count, 2);
  EXPECT_EQ(l.items[0].id, 300);
  EXPECT_EQ(l.items[0].onBlob, 220);
  EXPECT_EQ(l.items[0].offBlob, 221);
  EXPECT_EQ(l.items[1].flags, QVFITEM_DISABLED);
  EXPECT_EQ(popup->rect().x, 0);
  EXPECT_EQ(popup->rect().y, 0);
  EXPECT_EQ(popup->rowHeight(), 12);
  EXPECT_EQ(popup->shownRows(), 2);
  // Width: text "aa" 12 + metric 2, on/off column 2 + 30, and 2.
  EXPECT_EQ(popup->rect().w, 14 + 32 + 2);
  // The disabled row is never selected: Down wraps back to the first.
  EXPECT_EQ(popup->selectedRow(), 0);
  // The key is taken even though the selection ends where it began.
  EXPECT_EQ(f->handleKey(QVFKEY_DOWN, 0, 1), 1);
  EXPECT_EQ(popup->selectedRow(), 0);
}

TEST_F(Menus, AHandWrittenButtonBarRecordReadsItsIconItemAndButton) {
  // The sizes add up as a 13-byte header and two items of 26 bytes, 65 in all. Both items have the
  // same layout, with the fields that do not apply still present, so one wrong width would shift
  // everything after it.
  const uint8_t bytes[] = {
      0x03,
      0x01,
      0xFF,
      0x00,
      0xD2,
      0xC0,
      0x00,
      0xD3,
      0x00,
      0x07,
      0x20,
      0x00,
      0x02,  // header
      // icon item 300, "a", icon 240 alpha 255, font 0 alpha 255
      0x01,
      0x2C,
      0x00,
      0x15,
      0x00,
      0x01,
      0x00,
      0xF0,
      0xFF,
      0x00,
      0x00,
      0xFF,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      // button 301, "aa", font 0 alpha 255, caps 251 252 253 alpha 200, no pressed look
      0x01,
      0x2D,
      0x00,
      0x16,
      0x00,
      0x00,
      0xFF,
      0xFF,
      0x00,
      0x00,
      0x00,
      0xFF,
      0x00,
      0xFB,
      0x00,
      0xFC,
      0x00,
      0xFD,
      0xC8,
      0xFF,
      0xFF,
      0xFF,
      0xFF,
      0xFF,
      0xFF,
      0x00,
  };
  PutMenu(4, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
  MenuForm* f = OpenWithMenu(4);
  auto* bar = static_cast<CQVFMenuBarQuick*>(f->menus()->rootMenu());
  EXPECT_EQ(bar->rect().y, 0);   // placement 1: the top
  EXPECT_EQ(bar->rect().h, 30);  // the background tile's height
  EXPECT_EQ(bar->iconGap(), 7);
  ASSERT_EQ(bar->itemCount(), 2);
  // The item's class follows from its flags, 1 for the icon item and 0 for the button. The cast is
  // a checked one, so a wrong choice of class fails here and not in the fields read afterwards.
  const auto* icon = dynamic_cast<const QVFButtonBarMenuItem*>(bar->item(0));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 20);
  EXPECT_EQ(icon->height, 10 + 20 + 7);  // label, icon and the gap
  // The label comes below the icon and the gap: 20 + 7 = 27.
  EXPECT_EQ(icon->labelY, 27);
  const auto* button = dynamic_cast<const QVFButtonBarButton*>(bar->item(1));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->backgroundAlpha, 200);
  EXPECT_EQ(button->width, 12 + 12 + 12);  // "aa" 12 rounded to the 6-wide middle, and the caps
  EXPECT_EQ(button->height, 12);
}
