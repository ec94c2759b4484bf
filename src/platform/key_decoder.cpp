/*
 * Turns the raw bytes a terminal sends into BIOS key values and mouse reports. feed appends bytes
 * to a buffer and parse cuts one item at a time off its front, queueing events for pop and mode
 * reports for popModeReport. An item whose end has not arrived stays in the buffer, because a lone
 * Esc and the start of an escape sequence look the same. The caller asks msUntilExpiry how long to
 * wait and then calls expire, which parses again with force set and settles what is left. The
 * UTF-8 and meta-bit settings decide how bytes with the high bit are read.
 */
#include "platform/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace {

// US-layout scan codes of the printable ASCII characters 0x20-0x7E.
constexpr uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// BIOS values of keys without a character: the scan code in the high byte and zero in the low
// byte.
enum : uint16_t {
  kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700, kEnd = 0x4F00,
  kPgUp = 0x4900, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300,
};

// Modifier mask of an xterm parameter (value - 1): 1 Shift, 2 Alt, 4 Ctrl.
uint16_t modifiedCursorKey(uint16_t plain, int mask) {
  struct Row { uint16_t plain, ctrl, alt; };
  static constexpr Row rows[] = {
      {kUp, 0x8D00, 0x9800},   {kDown, 0x9100, 0xA000}, {kLeft, 0x7300, 0x9B00},
      {kRight, 0x7400, 0x9D00}, {kHome, 0x7700, 0x9700}, {kEnd, 0x7500, 0x9F00},
      {kPgUp, 0x8400, 0x9900}, {kPgDn, 0x7600, 0xA100}, {kIns, 0x9200, 0xA200},
      {kDel, 0x9300, 0xA300},
  };
  // Alt is tested before Ctrl, and Shift alone changes nothing: kUp with mask 6 (Ctrl and Alt)
  // gives 0x9800, with mask 1 it stays 0x4800.
  for (const Row& r : rows) {
    if (r.plain != plain) continue;
    if (mask & 2) return r.alt;
    if (mask & 4) return r.ctrl;
    return plain;
  }
  return plain;
}

// F1-F12 (n 1-12) with a modifier mask.
uint16_t functionKey(int n, int mask) {
  // 0 means no key, and KeyDecoder::key drops it, so callers need not check the range.
  if (n < 1 || n > 12) return 0;
  uint8_t scan;
  // F11 and F12 have scan codes apart from F1-F10, hence two sets of bases. Ctrl-F5 is 0x5E + 4 =
  // 0x62, so 0x6200; Shift-F12 is 0x87 + 1 = 0x88, so 0x8800. Alt wins over Ctrl, and Ctrl over
  // Shift.
  if (n <= 10) {
    uint8_t base = (mask & 2) ? 0x68 : (mask & 4) ? 0x5E : (mask & 1) ? 0x54 : 0x3B;
    scan = static_cast<uint8_t>(base + n - 1);
  } else {
    uint8_t base = (mask & 2) ? 0x8B : (mask & 4) ? 0x89 : (mask & 1) ? 0x87 : 0x85;
    scan = static_cast<uint8_t>(base + n - 11);
  }
  return static_cast<uint16_t>(scan << 8);
}

// Numbers of a CSI parameter string ("1;5" -> {1, 5}); empty fields are 0.
std::vector<int> numbers(const std::string& params) {
  std::vector<int> out;
  int value = 0;
  // Tells an empty string, which gives an empty list, from one with empty fields: ";" gives {0, 0}
  // and "1;" gives {1, 0}.
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // Further digits are ignored once the value reaches 100000, so a long run from the terminal
      // cannot overflow the int.
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = 0;
      any = true;
    }
  }
  if (any) out.push_back(value);
  return out;
}

// The parameter is the mask plus one: 5 gives 4, Ctrl. A missing or zero field means no modifier,
// and bits above the three known ones are dropped.
int maskOf(const std::vector<int>& n, size_t index) {
  if (n.size() <= index || n[index] < 1) return 0;
  return (n[index] - 1) & 7;
}

}  // namespace

uint16_t asciiKeyValue(uint8_t ch) {
  switch (ch) {
    // Line feed counts as Enter, so Ctrl-J cannot be told from it.
    case 0x0D: case 0x0A: return 0x1C0D;
    case 0x08: case 0x7F: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x1B: return 0x011B;
    case 0x00: return 0x0300;  // Ctrl-2 (Ctrl-@, Ctrl-Space)
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
  }
  // The control codes left here are Ctrl with a letter and take that letter's scan code: 0x03 maps
  // to 'c', scan 0x2E, so 0x2E03.
  if (ch < 0x1B) return static_cast<uint16_t>(kScan['a' + ch - 1 - 0x20] << 8 | ch);
  if (ch < 0x7F) return static_cast<uint16_t>(kScan[ch - 0x20] << 8 | ch);
  // Only 0x80 and above get here; they have no key on the US layout, so the scan code is zero.
  return ch;
}

uint16_t altKeyValue(uint8_t ch) {
  // Alt with a capital gives the same value as with the small letter.
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(kScan[ch - 0x20] << 8);
  // The digits run on from 0x78: '1' gives 0x7800 and '9' gives 0x8000. '0' follows '9', so it is
  // handled apart.
  if (ch >= '1' && ch <= '9') return static_cast<uint16_t>((0x78 + ch - '1') << 8);
  switch (ch) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case 0x0D: case 0x0A: return 0x1C00;
    case 0x7F: case 0x08: return 0x0E00;
    case 0x09: return 0xA500;
    // 0 tells the caller that there is no Alt value; most then fall back to the plain key.
    default: return 0;
  }
}

// Drops pending input only; the added sequences and the UTF-8 and meta-bit settings stay.
void KeyDecoder::reset() {
  buffer_.clear();
  events_.clear();
  modeReports_.clear();
}

bool KeyDecoder::popModeReport(int* mode, int* state) {
  if (modeReports_.empty()) return false;
  *mode = modeReports_.front().first;
  *state = modeReports_.front().second;
  modeReports_.pop_front();
  return true;
}

void KeyDecoder::addSequence(const std::string& seq, uint16_t key) {
  if (seq.size() < 2 || seq[0] != '\x1b') return;  // single bytes decode on their own
  // Order matters: parseEscape takes the first entry that matches, so a sequence that is the start
  // of another hides it when added earlier.
  terminfo_.emplace_back(seq, key);
}

void KeyDecoder::feed(const uint8_t* data, size_t length, uint64_t nowMs) {
  if (length == 0) return;
  if (buffer_.empty()) since_ = nowMs;
  buffer_.append(reinterpret_cast<const char*>(data), length);
  parse(false);
  // What is left is the tail of all the bytes so far. If it is no longer than this piece, it came
  // wholly from this piece and its waiting time starts now. An Esc followed later by "[" leaves 2
  // bytes against a length of 1, so the first Esc's time is kept.
  if (!buffer_.empty() && buffer_.size() <= length) since_ = nowMs;
}

// Forced parsing settles the whole buffer, since no step may answer incomplete when force is set.
void KeyDecoder::expire(uint64_t nowMs) {
  if (!buffer_.empty() && nowMs >= since_ + static_cast<uint64_t>(escDelayMs_)) parse(true);
}

int KeyDecoder::msUntilExpiry(uint64_t nowMs) const {
  // -1 means nothing is pending and there is no deadline. Otherwise the result is the time left:
  // since_ 100 and a delay of 50 give 30 at time 120, and 0 from 150 on.
  if (buffer_.empty()) return -1;
  uint64_t due = since_ + static_cast<uint64_t>(escDelayMs_);
  return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

bool KeyDecoder::pop(InputEvent* event) {
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::key(uint16_t value) {
  // Lets callers pass a lookup result straight in, with 0 for no key.
  if (value == 0) return;
  InputEvent e{};
  e.key = value;
  events_.push_back(e);
}

void KeyDecoder::mouse(MouseReport::Action action, int button, int col, int row) {
  InputEvent e{};
  e.isMouse = true;
  // Reports count from 1, so a field of 0 becomes -1 after the subtraction and is held at the
  // first cell. A button of -1 means the report does not name one.
  e.mouse = {action, button, col < 0 ? 0 : col, row < 0 ? 0 : row};
  events_.push_back(e);
}

void KeyDecoder::parse(bool force) {
  while (!buffer_.empty()) {
    size_t used = 0;
    if (parseOne(force, &used) == Step::incomplete) break;
    // At least one byte goes each time, so the loop ends whatever a step reports.
    buffer_.erase(0, used == 0 ? 1 : used);
  }
}

KeyDecoder::Step KeyDecoder::parseOne(bool force, size_t* used) {
  const uint8_t b = static_cast<uint8_t>(buffer_[0]);
  if (b == 0x1B) return parseEscape(force, used);
  if (b < 0x80) {
    key(asciiKeyValue(b));
    *used = 1;
    return Step::done;
  }
  // Without UTF-8 each high byte is a key by itself: 0xE1 is 'a' with the high bit, so Alt-A,
  // 0x1E00.
  if (!utf8_) {
    // The meta bit: Alt with the key of the low seven bits.
    uint16_t alt = altKeyValue(b & 0x7F);
    key(alt ? alt : asciiKeyValue(b & 0x7F));
    *used = 1;
    return Step::done;
  }
  // The sequence length by lead byte. 0x80-0xBF are continuation bytes and 0xC0 and 0xC1 could
  // only start overlong forms, so they give 0.
  size_t need = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  // Needed because bytes from 0xF8 up fail the first test above and would otherwise count as
  // three-byte leads.
  if (b >= 0xF8) need = 0;
  if (need == 0) {
    // Not a UTF-8 lead byte: a meta-bit key.
    uint16_t alt = altKeyValue(b & 0x7F);
    key(alt ? alt : asciiKeyValue(b & 0x7F));
    *used = 1;
    return Step::done;
  }
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. 0xC3 0xA9 gives
  // 3 << 6 | 0x29 = 0xE9.
  char32_t cp = b & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < need; ++i) {
    if (i >= buffer_.size()) {
      // The rest of the character may come with the next read, so nothing is consumed until the
      // wait expires.
      if (!force) return Step::incomplete;
      if (i == 1) {  // a lone byte with the high bit: a meta-bit key after all
        uint16_t alt = altKeyValue(b & 0x7F);
        key(alt ? alt : asciiKeyValue(b & 0x7F));
      }
      *used = buffer_.size();
      return Step::done;
    }
    uint8_t c = static_cast<uint8_t>(buffer_[i]);
    if ((c & 0xC0) != 0x80) {  // not UTF-8: the first byte was a meta-bit key
      // When the second byte already fails, only the first is consumed and the second is decoded
      // by itself. When a later one fails, the broken character is dropped without a key and the
      // failing byte stays in the buffer.
      if (i == 1) {
        uint16_t alt = altKeyValue(b & 0x7F);
        key(alt ? alt : asciiKeyValue(b & 0x7F));
      }
      *used = i == 1 ? 1 : i;
      return Step::done;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  *used = need;
  // Some terminals send the meta bit as a character of U+0080-U+00FF in UTF-8. With meta8_ on,
  // U+00E9 is read as 0x69 with the bit set, so Alt-I, 0x1700; characters without an Alt value go
  // on as text.
  if (meta8_ && cp >= 0x80 && cp <= 0xFF) {
    const uint16_t alt = altKeyValue(static_cast<uint8_t>(cp & 0x7F));
    if (alt) {
      key(alt);
      return Step::done;
    }
  }
  int ch = cp437FromUnicode(cp);
  // Characters of the upper CP437 half carry no scan code. A result below 0x20 makes no key at
  // all.
  if (ch >= 0x80) key(static_cast<uint16_t>(ch));
  else if (ch >= 0x20) key(asciiKeyValue(static_cast<uint8_t>(ch)));
  return Step::done;
}

KeyDecoder::Step KeyDecoder::parseEscape(bool force, size_t* used) {
  // The added sequences come before the built-in rules, so they can override them. Only a complete
  // match counts; a partial one falls through to the rules below.
  for (const auto& [seq, value] : terminfo_) {
    if (buffer_.compare(0, seq.size(), seq) == 0) {
      key(value);
      *used = seq.size();
      return Step::done;
    }
  }
  if (buffer_.size() < 2) {
    // An Esc alone may be the start of a sequence; only the expired wait makes it the Esc key.
    if (!force) return Step::incomplete;
    key(0x011B);  // a lone Esc
    *used = 1;
    return Step::done;
  }
  const uint8_t next = static_cast<uint8_t>(buffer_[1]);
  if (next == '[') return parseCsi(force, used);
  if (next == 'O') {
    if (buffer_.size() < 3) {
      // "ESC O" begins an SS3 sequence but is also what Alt-O sends; if nothing follows in time,
      // it is Alt-O.
      if (!force) return Step::incomplete;
      key(altKeyValue('o'));
      *used = 2;
      return Step::done;
    }
    // SS3, with an optional modifier digit ("ESC O 5 P" on some terminals).
    size_t i = 2;
    int mask = 0;
    while (i < buffer_.size() && ((buffer_[i] >= '0' && buffer_[i] <= '9') || buffer_[i] == ';')) {
      // The digit is the mask plus one, as in CSI: '5' gives 4, Ctrl. A 1 is skipped, so "1;5"
      // also ends with Ctrl.
      if (buffer_[i] >= '2' && buffer_[i] <= '9') mask = (buffer_[i] - '1') & 7;
      ++i;
    }
    if (i >= buffer_.size()) {
      // A sequence cut off after its modifier is dropped without a key.
      if (!force) return Step::incomplete;
      *used = buffer_.size();
      return Step::done;
    }
    const char f = buffer_[i];
    *used = i + 1;
    switch (f) {
      case 'A': key(modifiedCursorKey(kUp, mask)); break;
      case 'B': key(modifiedCursorKey(kDown, mask)); break;
      case 'C': key(modifiedCursorKey(kRight, mask)); break;
      case 'D': key(modifiedCursorKey(kLeft, mask)); break;
      case 'H': key(modifiedCursorKey(kHome, mask)); break;
      case 'F': key(modifiedCursorKey(kEnd, mask)); break;
      case 'P': case 'Q': case 'R': case 'S': key(functionKey(f - 'P' + 1, mask)); break;
      case 'M': key(0x1C0D); break;  // keypad Enter
      // The operator keys of the keypad have scan codes of their own, with the character in the
      // low byte: 0x4E2B carries '+'.
      case 'j': key(0x372A); break;
      case 'k': key(0x4E2B); break;
      case 'm': key(0x4A2D); break;
      case 'o': key(0x352F); break;
      default:
        // 'p' to 'y' are the keypad digits 0 to 9 and decode like the main row: 'r' gives '2',
        // 0x0332.
        if (f >= 'p' && f <= 'y') key(asciiKeyValue(static_cast<uint8_t>('0' + f - 'p')));
        else if (f == 'n') key(asciiKeyValue('.'));
        break;  // anything else is dropped
    }
    return Step::done;
  }
  if (next == 0x1B) {
    // Only the first Esc is consumed, so the second can begin a sequence: ESC ESC [ A gives Esc
    // and then Up.
    key(0x011B);
    *used = 1;
    return Step::done;
  }
  // Alt with a key.
  if (next >= 0x80) {  // Esc before a non-ASCII character: both on their own
    key(0x011B);
    *used = 1;
    return Step::done;
  }
  uint16_t alt = altKeyValue(next);
  // A terminal that sends Alt as an Esc prefix does not send it as the meta bit as well.
  if (alt) meta8_ = false;
  // A character without an Alt value gives its plain key and the Esc is swallowed: ESC ! gives
  // '!'.
  key(alt ? alt : asciiKeyValue(next));
  *used = 2;
  return Step::done;
}

KeyDecoder::Step KeyDecoder::parseCsi(bool force, size_t* used) {
  // ESC [ M b x y: an X10 mouse report (three raw bytes follow).
  if (buffer_.size() >= 3 && buffer_[2] == 'M') {
    // This form must be caught before the general scan, which would take 'M' as the final byte and
    // leave the three raw bytes to be read as keys.
    if (buffer_.size() < 6) {
      if (!force) return Step::incomplete;
      *used = buffer_.size();
      return Step::done;
    }
    // Each raw byte is sent with 32 added, and the coordinates also count from 1: a column byte of
    // 33 is column 0.
    int cb = static_cast<uint8_t>(buffer_[3]) - 32;
    int col = static_cast<uint8_t>(buffer_[4]) - 33;
    int row = static_cast<uint8_t>(buffer_[5]) - 33;
    *used = 6;
    // The wheel bit is tested first and the motion bit next, because the low two bits mean
    // something else in each case. For a plain report 3 is a release, and this form does not say
    // of which button.
    if (cb & 64) mouse(MouseReport::wheel, cb & 3, col, row);
    else if (cb & 32) mouse(MouseReport::motion, (cb & 3) == 3 ? -1 : (cb & 3), col, row);
    else if ((cb & 3) == 3) mouse(MouseReport::release, -1, col, row);
    else mouse(MouseReport::press, cb & 3, col, row);
    return Step::done;
  }
  // ESC [ [ A .. E: F1-F5 on the Linux console.
  if (buffer_.size() >= 3 && buffer_[2] == '[') {
    // '[' is itself in the range of final bytes, so the general scan would end here and leave the
    // letter as a typed key.
    if (buffer_.size() < 4) {
      if (!force) return Step::incomplete;
      *used = buffer_.size();
      return Step::done;
    }
    char f = buffer_[3];
    *used = 4;
    if (f >= 'A' && f <= 'E') key(functionKey(f - 'A' + 1, 0));
    return Step::done;
  }
  size_t i = 2;
  while (i < buffer_.size()) {
    const uint8_t c = static_cast<uint8_t>(buffer_[i]);
    // The final byte ends the sequence, and the text between it and "ESC [" goes on as parameters:
    // ESC [ 1 ; 5 A passes "1;5" and 'A'.
    if (c >= 0x40 && c <= 0x7E) {
      interpretCsi(buffer_.substr(2, i - 2), static_cast<char>(c));
      *used = i + 1;
      return Step::done;
    }
    if (c < 0x20 || c > 0x3F) {
      // Not a valid sequence: drop what was read of it and go on with this byte.
      *used = i;
      return Step::done;
    }
    ++i;
  }
  if (!force) return Step::incomplete;
  *used = buffer_.size();
  return Step::done;
}

void KeyDecoder::interpretCsi(const std::string& params, char final) {
  if (!params.empty() && params[0] == '<') {
    if (final != 'M' && final != 'm') return;
    std::vector<int> n = numbers(params.substr(1));
    if (n.size() < 3) return;
    int cb = n[0], col = n[1] - 1, row = n[2] - 1;
    if (cb & 64) mouse(MouseReport::wheel, cb & 3, col, row);
    else if (cb & 32) mouse(MouseReport::motion, (cb & 3) == 3 ? -1 : (cb & 3), col, row);
    else if (final == 'm') mouse(MouseReport::release, cb & 3, col, row);
    else mouse(MouseReport::press, cb & 3, col, row);
    return;
  }
  if (final == 'y' && params.size() > 2 && params[0] == '?' && params.back() == '$') {
    // A mode report: CSI ? mode ; state $ y.
    std::vector<int> n = numbers(params.substr(1, params.size() - 2));
    if (n.size() == 2) modeReports_.emplace_back(n[0], n[1]);
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private forms
  for (char c : params) {
    if (c < '0' || c > ';') return;  // intermediates: nothing we know
  }
  std::vector<int> n = numbers(params);
  switch (final) {
    case 'A': key(modifiedCursorKey(kUp, maskOf(n, 1))); return;
    case 'B': key(modifiedCursorKey(kDown, maskOf(n, 1))); return;
    case 'C': key(modifiedCursorKey(kRight, maskOf(n, 1))); return;
    case 'D': key(modifiedCursorKey(kLeft, maskOf(n, 1))); return;
    case 'H': key(modifiedCursorKey(kHome, maskOf(n, 1))); return;
    case 'F': key(modifiedCursorKey(kEnd, maskOf(n, 1))); return;
    case 'P': case 'Q': case 'R': case 'S':
      // xterm's modified F1-F4 (CSI 1;m P); any other CSI r;c R is a cursor report: dropped.
      if (n.size() >= 2 && n[0] == 1) key(functionKey(final - 'P' + 1, maskOf(n, 1)));
      return;
    case 'Z': key(0x0F00); return;  // Shift-Tab
    case '~': {
      if (n.empty()) return;
      int mask = maskOf(n, 1);
      switch (n[0]) {
        case 1: case 7: key(modifiedCursorKey(kHome, mask)); return;
        case 2: key(modifiedCursorKey(kIns, mask)); return;
        case 3: key(modifiedCursorKey(kDel, mask)); return;
        case 4: case 8: key(modifiedCursorKey(kEnd, mask)); return;
        case 5: key(modifiedCursorKey(kPgUp, mask)); return;
        case 6: key(modifiedCursorKey(kPgDn, mask)); return;
        case 11: case 12: case 13: case 14: case 15: key(functionKey(n[0] - 10, mask)); return;
        case 17: case 18: case 19: case 20: case 21: key(functionKey(n[0] - 11, mask)); return;
        case 23: case 24: key(functionKey(n[0] - 12, mask)); return;
        // rxvt's shifted F-keys: 25, 26 are Shift-F3/F4 ... 34 Shift-F10.
        case 25: case 26: key(functionKey(n[0] - 22, 1)); return;
        case 28: case 29: key(functionKey(n[0] - 23, 1)); return;
        case 31: case 32: case 33: case 34: key(functionKey(n[0] - 24, 1)); return;
        default: return;
      }
    }
    default: return;  // unknown: dropped whole
  }
}
