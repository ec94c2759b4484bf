#include "platform/keyboard.h"

#include "platform/host.h"
#include "platform/video.h"

namespace {

// The BIOS ring: 16 slots, one always free, so 15 keys wait at most.
uint16_t ring[16];
unsigned head = 0, tail = 0;
uint16_t keyboardFlags = 0x0020;
unsigned pollCalls = 0;
uint64_t lastLookMs = 0;

// Looks at the terminal at most about once a millisecond. The per-byte poll of a print job reads
// the clock only on every 32nd call; a peek reads it every time.
void lookNow(bool everyCall) {
  if (host::headless) {
    if (head == tail) host::headlessSide->busyPoll();
    return;
  }
  if (!host::terminalActive) return;
  if (!everyCall && (++pollCalls & 31) != 0) return;
  uint64_t now = host::realMs();
  if (now == lastLookMs) return;
  lastLookMs = now;
  host::terminalPump(0);
}

}  // namespace

namespace host {

bool keyBufferPut(uint16_t key) {
  unsigned next = (tail + 1) & 15;
  if (next == head) return false;  // full: the key is lost, as on the PC
  ring[tail] = key;
  tail = next;
  return true;
}

bool keyBufferEmpty() { return head == tail; }

void keyBufferClear() {
  head = tail = 0;
  keyboardFlags = 0x0020;
}

}  // namespace host

uint16_t biosReadKey() {
  while (head == tail) {
    if (host::headless) {
      host::headlessSide->deliver();
      continue;
    }
    if (!host::terminalActive) return 0x011B;  // no terminal: nothing will ever come
    videoFlush();
    host::terminalPump(-1);
  }
  uint16_t key = ring[head];
  head = (head + 1) & 15;
  return key;
}

bool biosPeekKey(uint16_t* key) {
  lookNow(true);
  if (head == tail) return false;
  *key = ring[head];
  return true;
}

bool biosTakeKeyDropRest(uint16_t* key) {
  lookNow(false);
  if (head == tail) return false;
  *key = ring[head];
  tail = head;
  if (host::terminalActive) host::terminalDropTypedAhead();
  return true;
}

void biosFlushKeys() {
  if (host::terminalActive) {
    host::terminalPump(0);
    host::terminalDropTypedAhead();
  }
  tail = head;
}

uint16_t biosKeyboardFlags() { return keyboardFlags; }

void biosSetKeyboardFlags(uint16_t flags) { keyboardFlags = flags; }

void waitForInput(int maxMs) {
  if (head != tail) return;  // a key is already waiting
  if (host::headless) {
    host::headlessSide->deliver();
    return;
  }
  if (!host::terminalActive) return;
  videoFlush();
  // Nothing on the screen changes by itself (a blinking attribute is the terminal's to blink):
  // sleep until the terminal sends something. Only while a button is held does the caller
  // repeat an action at its own pace, and then the wait ends after maxMs.
  if (!host::mouseButtonHeld()) {
    host::terminalPump(-1);
    return;
  }
  uint64_t deadline = host::realMs() + static_cast<uint64_t>(maxMs < 0 ? 0 : maxMs);
  for (;;) {
    uint64_t now = host::realMs();
    if (now >= deadline) return;
    if (host::terminalPump(static_cast<int>(deadline - now))) return;
  }
}
