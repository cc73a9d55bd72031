// The puzzle board's saved block: the input is read into a board (no application, the plain
// layout table), and a board that took it is updated for a bounded number of frames, solved
// and cancelled, asked every question and written again; a block that was refused must leave
// the board exactly as it was.
#include <cstdint>
#include <vector>

#include "fuzz/fz_framework.h"
#include "fuzz/fz_support.h"
#include "game/app_game_board.h"
#include "qvf/qvf_stream.h"

namespace {
std::vector<uint8_t> Written(CAppGameBoard& board) {
  QVStream count = QVStream::Counting();
  if (board.serialise(&count) < 0) __builtin_trap();
  std::vector<uint8_t> out(count.position);
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), uint16_t(out.size()));
  if (board.serialise(&w) < 0 || w.position != out.size()) __builtin_trap();
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  g_layoutTable = &fz::PlainLayout();
  CAppGameBoard board(nullptr);
  board.setPuzzle(u"FUZZ-BOARD");
  const std::vector<uint8_t> before = Written(board);
  std::vector<uint8_t> bytes(data, data + size);
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, bytes.empty() ? nullptr : bytes.data(), uint16_t(size));
  if (board.serialise(&r) < 0) {
    if (Written(board) != before) __builtin_trap();
    g_layoutTable = nullptr;
    return 0;
  }
  if (r.position > size) __builtin_trap();
  uint32_t answers = 0;
  for (int frame = 0; frame < 8; ++frame) board.update();
  board.m_autoReveal = 1;
  board.update();
  answers += board.isSolved() + board.hasHiddenVowels() + board.hasHiddenConsonants();
  answers += board.percentRevealed() + board.containsLetter(u'A');
  board.beginSolve();
  for (int i = 0; i < 60 && board.enterSolveLetter(u'E'); ++i) ++answers;
  for (int i = 0; i < 60 && board.cursor() > 0; ++i) answers += board.solveBackspace();
  board.cancelSolve();
  board.finishReveals();
  answers += board.revealLetters(u"RSTLNE");
  board.typeSolution();
  board.draw();
  fz::Keep(answers);
  (void)Written(board);
  g_layoutTable = nullptr;
  return 0;
}
