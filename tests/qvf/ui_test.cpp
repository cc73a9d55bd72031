// The UI service: window-message sequences and the key events they give (Enter with its
// character dropped, soft keys on key up, the volume keys, Escape and F4, the Smartphone
// branches under a faked identity, compositions); the minimise button's strokes; and the
// application's wiring of the UI (frame tick, draw, keys, activation, shut-down).
#include <gtest/gtest.h>

#include <string>

#include "platform/qv_waveout.h"
#include "qvf/qvf_ui.h"
#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

int g_closes = 0;
LRESULT CloseCounter(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    ++g_closes;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

std::u16string g_composition;
int FakeComposition(WCHAR* out, int capacity) {
  int n = 0;
  for (; n < capacity - 1 && n < int(g_composition.size()); ++n) out[n] = g_composition[size_t(n)];
  out[n] = 0;
  return n;
}

using Keys = std::vector<std::pair<uint16_t, uint8_t>>;

class UI : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    // Close messages go to a window of our own, which only counts them.
    WNDCLASSW wc{};
    wc.lpfnWndProc = CloseCounter;
    wc.lpszClassName = u"VZUiCloseCounter";
    RegisterClassW(&wc);
    closer = CreateWindowW(u"VZUiCloseCounter", u"c", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_instance.mainWindow = closer;
    g_closes = 0;
    FormSpec s;
    s.count = 1;
    s.gadgets = Label(1, At(0), At(0));
    PutForm(1, s);
    form = Open(1, "f");
    QVFSetCompositionReader(FakeComposition);
  }
  void TearDown() override {
    QVFSetCompositionReader(nullptr);
    g_instance.mainWindow = window;
    DestroyWindow(closer);
    FormEnv::TearDown();
  }
  QVStatus Send(uint32_t message, uint32_t wParam, int32_t lParam = 0) {
    QVWindowMessage m{closer, message, wParam, lParam};
    return app.ui()->handleWindowMessage(&m);
  }
  HWND closer = nullptr;
  LogForm* form = nullptr;
};

struct Msg {
  uint32_t message, wParam;
  int32_t lParam = 0;
};

}  // namespace

TEST_F(UI, MessageSequencesGiveTheKeyEventsOfTheDevice) {
  struct Case {
    const char* name;
    uint32_t platform;
    std::vector<Msg> messages;
    Keys keys;
    int closes;
  } cases[] = {
      {"Enter once, its character dropped", 0x305, {{256, 13}, {258, 13}, {257, 13}}, {{13, 1}}, 0},
      {"the action key sets Enter-down", 0x305, {{256, 134}, {258, 13}}, {}, 0},
      {"a character after Enter is typed", 0x305, {{256, 13}, {258, 'a'}}, {{13, 1}, {'a', 0}}, 0},
      {"F1 speaks on key up only", 0x305, {{256, 112}, {257, 112}}, {{112, 1}}, 0},
      {"a p after F1's key up is typed",
       0x305,
       {{256, 112}, {257, 112}, {258, 'p'}},
       {{112, 1}, {'p', 0}},
       0},
      {"F2's own character is eaten", 0x305, {{256, 113}, {258, 'q'}, {257, 113}}, {{113, 1}}, 0},
      {"arrows",
       0x305,
       {{256, 37}, {256, 38}, {256, 39}, {256, 40}},
       {{37, 1}, {38, 1}, {39, 1}, {40, 1}},
       0},
      {"characters", 0x305, {{258, 'z'}, {258, 9}, {258, 8}}, {{'z', 0}, {9, 0}, {8, 0}}, 0},
      {"Escape closes", 0x305, {{256, 27}}, {}, 1},
      {"F4 closes", 0x305, {{256, 115}}, {}, 1},
      {"other keys and messages pass", 0x305, {{256, 65}, {257, 65}, {255, 13}, {272, 13}}, {}, 0},
      {"Smartphone: Enter drops the next character",
       0x405,
       {{256, 13}, {258, 'x'}, {258, 'y'}},
       {{13, 1}, {'y', 0}},
       0},
      {"Smartphone: the action key is an ordinary key", 0x405, {{256, 134}, {258, 'x'}}, {{'x', 0}}, 0},
  };
  for (const Case& c : cases) {
    app.ui()->setPlatformCode(c.platform);
    form->keys.clear();
    g_closes = 0;
    for (const Msg& m : c.messages) (void)Send(m.message, m.wParam, m.lParam);
    EXPECT_EQ(form->keys, c.keys) << c.name;
    EXPECT_EQ(g_closes, c.closes) << c.name;
    // Leave no flag behind for the next case.
    (void)Send(258, 13);
    (void)Send(258, 112);
  }
}

TEST_F(UI, AnswersSayWhichMessagesAreConsumed) {
  EXPECT_EQ(Send(256, 117), 1);  // F6 and F7 act on key up
  EXPECT_EQ(Send(256, 118), 1);
  EXPECT_EQ(Send(256, 112), 2);
  EXPECT_EQ(Send(256, 134), 2);
  form->keyAnswer = 1;
  EXPECT_EQ(Send(256, 38), 1);
  EXPECT_EQ(Send(258, 'a'), 1);
  EXPECT_EQ(Send(258, 13), 2);  // dropped: the action key above set Enter-down
}

TEST_F(UI, TheVolumeKeysStepOneMasterVolumeWithinItsRange) {
  struct Case {
    uint32_t key;
    DWORD before;
    DWORD after;
  } cases[] = {
      {117, 60000, 65535u | 65535u << 16},
      {118, 10000, 0},
      {117, 0x12340000u | 100, (16484u | 16484u << 16)},
      {118, 50000, (33616u | 33616u << 16)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(waveOutSetVolume(nullptr, c.before), MMSYSERR_NOERROR);
    EXPECT_EQ(Send(256, c.key), 1);
    EXPECT_EQ(Send(257, c.key), 1);
    DWORD v = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, c.after) << c.key << " from " << c.before;
  }
  EXPECT_TRUE(form->keys.empty());
}

TEST_F(UI, CompositionsOnASmartphoneReachTheGadgetsAsText) {
  app.ui()->setPlatformCode(0x405);
  g_composition = u"abc";
  log.clear();
  EXPECT_EQ(Send(271, 0, 0), 2);  // nothing changed: nothing read
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Send(271, 0, 8), 2);
  EXPECT_EQ(form->keys, (Keys{{32, 0}}));  // the placeholder
  EXPECT_TRUE(app.ui()->composing());
  EXPECT_EQ(log.back(), "text 1 abc");
  // The next character takes the placeholder away first.
  form->keys.clear();
  EXPECT_EQ(Send(258, 'd'), 2);
  EXPECT_EQ(form->keys, (Keys{{8, 0}, {'d', 0}}));
  EXPECT_FALSE(app.ui()->composing());
  log.clear();
  EXPECT_EQ(Send(270, 0), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"text 1 null", "text 1 abc"}));
  // A long composition is cut to 99 units.
  g_composition = std::u16string(150, u'z');
  (void)Send(271, 0, 8);
  EXPECT_EQ(std::u16string(app.ui()->composition()).size(), 99u);
  // Before version 5 the placeholder stays.
  app.ui()->setPlatformCode(0x404);
  form->keys.clear();
  (void)Send(258, 'e');
  EXPECT_EQ(form->keys, (Keys{{'e', 0}}));
}

TEST_F(UI, TheMinimiseButtonClosesOnATapButNotOnAStrokeOntoOrOffIt) {
  CQVFMinimise button(&app);
  button.setRect(200, 0, 40, 20);
  app.setMinimise(&button);
  auto refocus = [this] {
    QVWindowMessage focus{nullptr, 7, 0, 0};
    (void)app.handleWindowMessage(&focus);
  };
  EXPECT_EQ(app.handlePen(1, 240, 20), 1);  // both edges belong to it
  EXPECT_EQ(button.pressed(), 1);
  EXPECT_EQ(app.handlePen(0, 200, 0), 1);
  EXPECT_EQ(app.quitRequested(), 1);
  refocus();

  // From a form onto the button: the form had the down; the button takes the rest, quietly.
  log.clear();
  (void)app.handlePen(1, 60, 140);
  EXPECT_EQ(app.handlePen(2, 210, 10), 1);
  EXPECT_EQ(app.handlePen(0, 210, 10), 1);
  EXPECT_EQ(app.quitRequested(), 0);

  // Down on it, off it and up elsewhere: released, nothing more.
  EXPECT_EQ(app.handlePen(1, 210, 10), 1);
  EXPECT_EQ(app.handlePen(2, 100, 100), 1);
  EXPECT_EQ(button.pressed(), 1);
  EXPECT_EQ(app.handlePen(0, 100, 100), 1);
  EXPECT_EQ(button.pressed(), 0);
  EXPECT_EQ(app.quitRequested(), 0);
  // Away from it the pen goes to the forms.
  log.clear();
  const QVRect c = form->clientRect();
  EXPECT_EQ(app.handlePen(1, int16_t(c.x + 1), int16_t(c.y + 1)), 1);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "pen 1 1 1,1");
  app.setMinimise(nullptr);
}

TEST_F(UI, TheApplicationTicksDrawsAndFeedsTheFormsThroughTheUI) {
  auto* box = static_cast<BoxGadget*>(form->getGadget(1));
  EXPECT_EQ(app.runFrame(), 1);
  EXPECT_EQ(box->updates, 1);

  form->keys.clear();
  for (int k : {38, 40, 37, 39, 13, 9, 0xA003, 112, 113, 0, int('a'), 200})
    (void)app.handleKey(uint16_t(k), 0);
  EXPECT_EQ(form->keys, (Keys{{38, 1},
                              {40, 1},
                              {37, 1},
                              {39, 1},
                              {13, 1},
                              {9, 1},
                              {0xA003, 1},
                              {112, 1},
                              {113, 1},
                              {0, 1},
                              {'a', 0},
                              {200, 0}}));
  form->keys.clear();
  QVWindowMessage down{closer, 256, 40, 0};
  (void)app.handleWindowMessage(&down);
  EXPECT_EQ(form->keys, (Keys{{40, 1}}));

  log.clear();
  (void)app.setActive(0);
  (void)app.setActive(1);
  EXPECT_EQ(log, (std::vector<std::string>{"f ev 3", "f ev 2"}));

  // Drawn by the form now: its background where the test pattern was.
  gfx()->requestFullRedraw();
  app.drawFrame();
  const QVRect c = form->clientRect();
  EXPECT_EQ(Px(c.x + 50, c.y + 50), CQVFGraphics::makeColour(0, 0, 255));

  log.clear();
  EXPECT_EQ(app.shutDown(), 0);
  EXPECT_EQ(app.ui(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"f ev 3", "f ev 1", "f deleted"}));
}

TEST_F(UI, WithoutAnOpenFormTheTestPatternStandsIn) {
  form->close();
  app.ui()->updateForms();
  gfx()->requestFullRedraw();
  app.drawFrame();
  std::vector<uint16_t> pattern(g_screenPlane.colour, g_screenPlane.colour + g_screenPlane.stride * 320);
  uint32_t distinct = 0;
  for (size_t i = 1; i < pattern.size(); ++i) distinct += pattern[i] != pattern[i - 1];
  EXPECT_GT(distinct, 100u);
}
