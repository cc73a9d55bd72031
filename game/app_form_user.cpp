// CAppUserForm (see app_form_user.h).
#include "game/app_form_user.h"

#include <new>

#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "game/app_application.h"
#include "game/app_questions.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_form_user";
constexpr char kTypeName[] = "frmuser";
}  // namespace

CAppUserForm::CAppUserForm() {
  setName(kTypeName);
  m_restoreAnyLanguage = 1;
  resetPlaces();
  // Without memory for it the user has no puzzles: the game form then says so.
  m_questions = new (std::nothrow) CQuestionDB(this);
  if (m_questions) (void)m_questions->open();  // unopened, it answers no puzzle
}

CAppUserForm::~CAppUserForm() {
  freeChunk(0);
  if (m_questions) m_questions->close();
  delete m_questions;
}

void CAppUserForm::resetPlaces() {
  // A new profile: the user in place 0 and 3, two computer contestants of their own.
  for (int i = 0; i < 4; ++i) m_places[i] = CAppContestantPlace{};
  m_places[1].kind = 3;
  m_places[2].kind = 3;
}

QVStatus CAppUserForm::open(uint16_t formId, uint32_t parameter) {
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = dynamic_cast<CAppApplication*>(findByKind<CQVFApplication>(QVFKIND_APPLICATION));
  m_forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (!m_app || !m_forms) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::onTick() { return QVSTATUS_OK; }

void CAppUserForm::setUserName(const WCHAR* name) {
  for (WCHAR& u : m_userName) u = 0;
  for (int k = 0; name && k < APP_USER_NAME_UNITS - 1 && name[k]; ++k) m_userName[k] = name[k];
}

QVStatus CAppUserForm::saveUser(int16_t userIndex) {
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  WCHAR name[32] = {};
  if (!prefs || !prefs->saveDatabaseName(userIndex, name)) return QVSTATUS_FAILED;
  WCHAR user[APP_USER_NAME_UNITS] = {};
  if (!prefs->userName(userIndex, user) || user[0] == 0) return QVSTATUS_FAILED;
  if (!m_forms) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  char narrow[32] = {};
  QVNarrowText(narrow, sizeof narrow, name);
  return m_forms->saveAll(g_startupConfig.creatorCode, narrow);
}

QVStatus CAppUserForm::renameUser(int16_t userIndex, const WCHAR* name) {
  setUserName(name);
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  if (!prefs || !prefs->setUserName(userIndex, name)) return QVSTATUS_FAILED;
  return saveUser(userIndex);
}

QVStatus CAppUserForm::importUser(int16_t userIndex) {
  resetUser();
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  WCHAR name[APP_USER_NAME_UNITS] = {};
  if (!prefs || !prefs->userName(userIndex, name)) return QVSTATUS_FAILED;
  setUserName(name);
  return saveUser(userIndex);
}

void CAppUserForm::resetUser() {
  setUserName(nullptr);
  m_playerSetting = 0;
  m_gameMode = 0;
  m_resume = 0;
  resetPlaces();
  freeChunk(0);
  resetStats();
}

void CAppUserForm::resetStats() { m_stats = CAppUserStats{}; }

QVStatus CAppUserForm::captureFormState(uint16_t, CQVFForm* form) {
  if (!form) return QVSTATUS_FAILED;
  const uint32_t size = form->serialisedSize(APP_USER_STREAM_VERSION);
  if (size == 0 || size > 0xFFFF) return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, block.get(), uint16_t(size), APP_USER_STREAM_VERSION);
  const QVStatus r = form->saveState(&s, nullptr);
  if (r < 0) return QVF_REPORT(kSource, r);  // the old chunk stays
  m_chunk = std::move(block);
  m_chunkLength = uint16_t(size);
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::restoreFormState(uint16_t chunkIndex, CQVFForm* form, uint8_t free) {
  m_newGame = 0;
  if (!m_chunk || m_chunkLength == 0) return QVSTATUS_FAILED;
  if (!form) return QVSTATUS_FAILED;
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, m_chunk.get(), m_chunkLength, APP_USER_STREAM_VERSION);
  const QVStatus r = form->restoreState(&s, nullptr);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (free) freeChunk(chunkIndex);
  return QVSTATUS_OK;
}

void CAppUserForm::freeChunk(uint16_t) {
  m_chunk.reset();
  m_chunkLength = 0;
}

CQVFObject* AppCreateUserForm() { return new (std::nothrow) CAppUserForm(); }
