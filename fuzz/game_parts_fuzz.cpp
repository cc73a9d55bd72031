// The saved parts of a game that the contestants, the letter keyboard and the puzzle source
// read: the first byte picks the reader (0 a contestant, 1 the keyboard, 2 the puzzle source),
// the rest is its record, read through the stream (memory, current version) without reading
// past it. A record that a reader accepted is written, read into a fresh object and written
// again, which must give the same bytes; a refused one must have changed nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "game/app_questions.h"
#include "qvf/qvf_stream.h"

namespace {

template <class T>
std::vector<uint8_t> Write(T* object) {
  QVStream count = QVStream::Counting();
  if (object->serialise(&count) < 0) std::abort();
  std::vector<uint8_t> out(count.position ? count.position : 1);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), count.position);
  if (object->serialise(&s) < 0 || s.position != count.position) std::abort();
  out.resize(count.position);
  return out;
}

template <class T>
QVStatus Read(T* object, const uint8_t* data, size_t size) {
  // An exact copy, so a sanitizer sees any read past the input.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.get(), uint16_t(size));
  return object->serialise(&s);
}

template <class T, class Make>
void Check(Make make, const uint8_t* data, size_t size) {
  std::unique_ptr<T> object = make();
  const std::vector<uint8_t> before = Write(object.get());
  if (Read(object.get(), data, size) < 0) {
    if (Write(object.get()) != before) std::abort();
    return;
  }
  const std::vector<uint8_t> first = Write(object.get());
  std::unique_ptr<T> again = make();
  if (Read(again.get(), first.data(), first.size()) != 0) std::abort();
  if (Write(again.get()) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFF) return 0;
  const uint8_t which = data[0] % 3;
  ++data, --size;
  if (which == 0) {
    Check<CAppGamePlayer>([] { return std::make_unique<CAppGamePlayer>(nullptr); }, data, size);
  } else if (which == 1) {
    Check<CAppGameKeyboard>(
        [] {
          auto kb = std::make_unique<CAppGameKeyboard>(nullptr);
          if (kb->create(0, 0) < 0) std::abort();
          return kb;
        },
        data, size);
  } else {
    Check<CQuestionDB>([] { return std::make_unique<CQuestionDB>(nullptr); }, data, size);
  }
  return 0;
}
