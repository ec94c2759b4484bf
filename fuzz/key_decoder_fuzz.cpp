// Terminal input bytes, in any chunking, through the key decoder: it never crashes, and the events
// do not depend on how the bytes were split into reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

namespace {

// Sequences the terminal's terminfo entry would add (xterm-256color's cursor and function keys).
void addTerminfo(KeyDecoder& d) {
  d.addSequence("\x1bOA", 0x4800);
  d.addSequence("\x1bOB", 0x5000);
  d.addSequence("\x1bOD", 0x4B00);
  d.addSequence("\x1bOC", 0x4D00);
  d.addSequence("\x1b[3~", 0x5300);
  d.addSequence("\x1bOP", 0x3B00);
  d.addSequence("\x1b[15~", 0x3F00);
}

bool same(const InputEvent& a, const InputEvent& b) {
  if (a.isMouse != b.isMouse) return false;
  if (!a.isMouse) return a.key == b.key;
  return a.mouse.action == b.mouse.action && a.mouse.button == b.mouse.button &&
         a.mouse.col == b.mouse.col && a.mouse.row == b.mouse.row;
}

// Feeds `data` in pieces whose lengths come from `sizes` (cycled; 0 means one byte), all at the
// same moment, then lets any pending Esc expire; returns every event.
std::vector<InputEvent> decode(bool utf8, const uint8_t* data, size_t size, const uint8_t* sizes,
                               size_t nSizes) {
  KeyDecoder d;
  d.setUtf8(utf8);
  addTerminfo(d);
  std::vector<InputEvent> events;
  InputEvent e;
  size_t i = 0, k = 0;
  while (i < size) {
    size_t n = nSizes == 0 ? size - i : (sizes[k++ % nSizes] % 16) + 1;
    if (n > size - i) n = size - i;
    d.feed(data + i, n, 1000);
    i += n;
    while (d.pop(&e)) events.push_back(e);
  }
  d.expire(1000 + 60000);
  while (d.pop(&e)) events.push_back(e);
  if (d.pending()) abort();  // an expired decoder holds nothing back
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte: the locale (bit 0) and how many of the following bytes give piece lengths.
  const bool utf8 = (data[0] & 1) != 0;
  size_t nSizes = (data[0] >> 1) % 8;
  if (nSizes > size - 1) nSizes = size - 1;
  const uint8_t* sizes = data + 1;
  const uint8_t* bytes = data + 1 + nSizes;
  const size_t length = size - 1 - nSizes;

  const std::vector<InputEvent> whole = decode(utf8, bytes, length, nullptr, 0);
  const uint8_t one = 0;
  const std::vector<InputEvent> single = decode(utf8, bytes, length, &one, 1);
  const std::vector<InputEvent> pieces = decode(utf8, bytes, length, sizes, nSizes);
  for (const std::vector<InputEvent>* other : {&single, &pieces}) {
    if (other->size() != whole.size()) abort();
    for (size_t i = 0; i < whole.size(); ++i)
      if (!same(whole[i], (*other)[i])) abort();
  }
  return 0;
}
