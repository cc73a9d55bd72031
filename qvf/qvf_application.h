// CQVFApplication: the framework's application object, top of every parent chain and owner
// of the framework's services. The core's callbacks become, through it, a frame step, a draw
// step, input routing, activation, restart and shut-down. The game derives its own from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/qv_app.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_object.h"
#include "qvf/qvf_scale.h"

class CQVFAudioManager;
class CQVFControls;
class CQVFGraphics;
class CQVFLoadScreen;
class CQVFMetrics;
class CQVFResourceManager;
class CQVFFontManager;
class CQVFMinimise;
class CQVFUI;
struct CQVFControlEvent;

// Creates an object of a saved type (a gadget, a form) with no parent.
typedef CQVFObject* (*QVFFactoryFunc)();

// One entry of a table of factories (the framework's gadgets); a null name ends the table.
struct QVFFactoryEntry {
  const char* typeName;
  QVFFactoryFunc factory;
};

// The framework's gadget factories in the order registerFactories adds them.
extern const QVFFactoryEntry g_frameworkGadgetFactories[];

struct QVFFactoryNode {
  char typeName[CQVFObject::kNameSize];
  QVFFactoryFunc factory;
};

class CQVFApplication : public CQVFObject {
 public:
  explicit CQVFApplication(CQVFObject* parent = nullptr);
  ~CQVFApplication() override;

  // The screen modes the application has art for; answers their number (table may be null).
  virtual uint16_t getScreenModes(const QVScreenMode** table);
  // The layout table of a screen mode, or null for a mode without one.
  virtual const QVFLayoutTable* selectLayoutTable(uint16_t modeCode);
  virtual void preFrame();
  [[nodiscard]] virtual QVStatus restart();
  // Per-frame work before the form tick; 1 ends the frame's update (it is still drawn).
  [[nodiscard]] virtual QVStatus frameUpdate();
  [[nodiscard]] virtual QVStatus registerFactories();
  [[nodiscard]] virtual QVStatus startUp();
  // Safe to call more than once and after a start-up that stopped part-way.
  [[nodiscard]] virtual QVStatus shutDown();
  virtual void drawFrame();
  virtual void redraw();
  [[nodiscard]] virtual QVStatus handleWindowMessage(QVWindowMessage* msg);
  [[nodiscard]] virtual QVStatus handlePen(uint16_t type, int16_t x, int16_t y);
  [[nodiscard]] virtual QVStatus handleKey(uint16_t key, uint32_t parameter);
  [[nodiscard]] virtual QVStatus setActive(uint8_t on);
  // Control and menu events that no form handled; 2 not handled.
  [[nodiscard]] virtual QVStatus controlFallback(const CQVFControlEvent* event);
  void reportError(const char* sourcePath, int line, QVStatus status) override;

  void setFrameTiming(int16_t interval, uint16_t hint);
  // One frame before drawing: 1 goes on, negative (QVSTATUS_QUIT) ends the frame undrawn.
  [[nodiscard]] QVStatus runFrame();
  void requestQuit() { m_quitRequested = 1; }
  uint8_t isQuitting() const;
  [[nodiscard]] QVStatus setAudioActive(uint8_t on);
  void suspendScreen(uint8_t on);
  uint8_t isScreenSuspended() const;
  [[nodiscard]] QVStatus addTypeFactory(const char* typeName, QVFFactoryFunc factory);
  // The factory registered under the type name (10 characters compared), or null.
  QVFFactoryFunc findTypeFactory(const char* typeName) const;
  uint32_t factoryCount() const { return uint32_t(m_factories.size()); }
  // Adds every entry of a table ending with a null name, in order.
  [[nodiscard]] QVStatus addTypeFactories(const QVFFactoryEntry* table);

  void requestRestart() { m_restartPending = 1; }
  uint8_t restartPending() const { return m_restartPending; }
  uint8_t quitRequested() const { return m_quitRequested; }
  uint8_t hasFocus() const { return m_hasFocus; }
  uint8_t started() const { return m_started; }
  uint8_t fullScreenPending() const { return m_fullScreenPending; }
  uint32_t idleFrames() const { return m_idleFrames; }
  void resetIdleFrames() { m_idleFrames = 0; }
  uint8_t formCloseMode() const { return m_formCloseMode; }

  CQVFLoadScreen* loadScreen() const { return m_loadScreen; }
  CQVFMetrics* metrics() const { return m_metrics.get(); }
  CQVFAudioManager* audioManager() const { return m_audio.get(); }
  CQVFGraphics* graphics() const { return m_graphics.get(); }
  CQVFResourceManager* resources() const { return m_resources.get(); }

  // The controls service, made and shut down by the game (or a test application); the
  // application forwards key messages to it and deletes one that is still set when it goes.
  // setControls takes over the service handed to it (deleting one it held before).
  CQVFControls* controls() const { return m_controls.get(); }
  void setControls(CQVFControls* controls);
  CQVFUI* ui() const { return m_ui.get(); }
  // The minimise button and the font manager are the game's (or a test's); the application
  // only borrows them.
  CQVFMinimise* minimise() const { return m_minimise; }
  void setMinimise(CQVFMinimise* button) { m_minimise = button; }
  CQVFFontManager* fontManager() const { return m_fontManager; }
  void setFontManager(CQVFFontManager* fonts) { m_fontManager = fonts; }

  // Design pixels to layout units and back, per axis; null until the game sets them.
  void setScalers(QVFScaleFunc xToUnits, QVFScaleFunc xToPixels, QVFScaleFunc yToUnits,
                  QVFScaleFunc yToPixels);
  QVFScaleFunc xToUnits() const { return m_xToUnits; }
  QVFScaleFunc xToPixels() const { return m_xToPixels; }
  QVFScaleFunc yToUnits() const { return m_yToUnits; }
  QVFScaleFunc yToPixels() const { return m_yToPixels; }

  // The screen-mode code the graphics service chose (65535 without graphics).
  uint16_t screenModeCode() const;

 protected:
  void stepLoadScreen();

  uint8_t m_restartPending = 0;
  uint8_t m_quitRequested = 0;
  uint8_t m_hasFocus = 1;
  uint8_t m_started = 0;
  uint8_t m_fullScreenPending = 0;
  std::vector<QVFFactoryNode> m_factories;  // in the order they were added
  uint32_t m_idleFrames = 0;
  CQVFLoadScreen* m_loadScreen = nullptr;  // owned by the game while it starts or shuts down
  // The services: made by startUp, released by shutDown one by one in its order.
  std::unique_ptr<CQVFAudioManager> m_audio;
  std::unique_ptr<CQVFGraphics> m_graphics;
  std::unique_ptr<CQVFMetrics> m_metrics;
  std::unique_ptr<CQVFResourceManager> m_resources;
  std::unique_ptr<CQVFControls> m_controls;  // made by the game
  std::unique_ptr<CQVFUI> m_ui;
  CQVFMinimise* m_minimise = nullptr;        // borrowed
  CQVFFontManager* m_fontManager = nullptr;  // borrowed
  uint8_t m_formCloseMode = 0;
  QVFScaleFunc m_xToUnits = nullptr;
  QVFScaleFunc m_xToPixels = nullptr;
  QVFScaleFunc m_yToUnits = nullptr;
  QVFScaleFunc m_yToPixels = nullptr;
};
