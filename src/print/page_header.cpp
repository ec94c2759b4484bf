#include "print/page_header.h"

#include <array>
#include <vector>

#include "console/run_state.h"
#include "console/screen.h"
#include "platform/dos_files.h"
#include "platform/printer.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"
#include "print/printer_channel.h"

namespace {

constexpr uint8_t kVertical = 0xB3;
constexpr uint8_t kHorizontal = 0xC4;
constexpr int kNameChars = 55;
// The label takes 18 columns, this field 59 and the closing bar 1, which gives the 78 of the frame
// lines.
constexpr int kNameField = 59;

// A header text built from runs: a byte, or `count` times a byte.
struct Run {
  uint8_t byte;
  int count;
};
template <int N>
struct HeaderText {
  char text[N];
};
// N must be the sum of the counts plus one for the terminator. If it is too small, the constexpr
// evaluation writes out of bounds and does not compile.
template <int N, int R>
constexpr HeaderText<N> build(const Run (&runs)[R]) {
  HeaderText<N> h{};
  int at = 0;
  for (const Run& r : runs)
    for (int i = 0; i < r.count; ++i) h.text[at++] = static_cast<char>(r.byte);
  h.text[at] = 0;
  return h;
}
constexpr Run kLine1Runs[] = {{0xDA, 1}, {kHorizontal, 15}, {0xC2, 1}, {kHorizontal, 60}, {0xBF, 1},
                              {'\r', 1}, {'\n', 1}};
constexpr Run kLine3Runs[] = {{0xC3, 1}, {kHorizontal, 15}, {0xC5, 1}, {kHorizontal, 25},
                              {0xC2, 1}, {kHorizontal, 10}, {0xC2, 1}, {kHorizontal, 23},
                              {0xB4, 1}, {'\r', 1},         {'\n', 1}};
// The second line end adds the blank sixth line, hence 83 bytes rather than 81.
constexpr Run kLine5Runs[] = {{0xC0, 1}, {kHorizontal, 15}, {0xC1, 1}, {kHorizontal, 25},
                              {0xC1, 1}, {kHorizontal, 10}, {0xC1, 1}, {kHorizontal, 23},
                              {0xD9, 1}, {'\r', 1},         {'\n', 1}, {'\r', 1}, {'\n', 1}};
constexpr auto kLine1 = build<81>(kLine1Runs);
constexpr auto kLine3 = build<81>(kLine3Runs);
constexpr auto kLine5 = build<83>(kLine5Runs);
constexpr char kFilenameLabel[] = "\xB3 Filename:     \xB3 ";
constexpr char kCurrentDateLabel[] = "\xB3 Current date: \xB3 ";
constexpr char kBarLineEnd[] = "\xB3\r\n";

// One character of a name as the header's name field shows it: its bytes in the name, its
// columns, and how it goes out.
struct NameCharacter {
  size_t at, length;
  int columns;
  uint8_t kind;  // kPlain: its bytes; kReplacement: the small square; kMarkOnBlank: a blank, then its bytes
};
constexpr uint8_t kPlain = 0, kReplacement = 1, kMarkOnBlank = 2;

// The characters of a name, control characters left out. A UTF-8 name goes by characters (a
// letter with its marks, an emoji sequence: one character; a wide one takes two columns, a byte
// that is not UTF-8 is the small square); any other name byte by byte.
std::vector<NameCharacter> nameCharacters(const uint8_t* p, bool utf8) {
  std::vector<NameCharacter> out;
  size_t size = 0;
  while (p[size] != 0) ++size;
  for (size_t at = 0; at < size;) {
    const uint8_t c = p[at];
    if (!utf8 || (c < 0x80 && (at + 1 == size || p[at + 1] < 0x80))) {
      if (c >= 0x20) out.push_back({at, 1, 1, kPlain});
      ++at;
      continue;
    }
    Grapheme g;
    const size_t length = nextGrapheme(p + at, size - at, &g);
    if (g.cp[0] >= 0x20) {
      const uint8_t kind = g.cp[0] == 0xFFFD ? kReplacement : g.cp[0] == ' ' && p[at] != ' ' ? kMarkOnBlank : kPlain;
      out.push_back({at, length, g.columns, kind});
    }
    at += length;
  }
  return out;
}

void putNameCharacter(const uint8_t* p, const NameCharacter& c, bool keepCase) {
  if (c.kind == kReplacement) {
    for (uint8_t b : {0xE2, 0x96, 0xA0}) prnPutChar(b);
    return;
  }
  if (c.kind == kMarkOnBlank) prnPutChar(' ');
  for (size_t k = 0; k < c.length; ++k) {
    const uint8_t b = p[c.at + k];
    prnPutChar(b >= 'a' && b <= 'z' && !keepCase ? static_cast<uint8_t>(b - 'a' + 'A') : b);
  }
}

// The name field: the name as it is when it fits in 55 columns, else its start and its end
// (which holds the file's own name) with "..." between, then blanks to the field's end.
void putName(const uint8_t* p, bool keepCase, bool utf8) {
  if (utf8) prnSetStreamCharset(charsetUtf8);
  const std::vector<NameCharacter> chars = nameCharacters(p, utf8);
  int total = 0;
  for (const NameCharacter& c : chars) total += c.columns;
  int columns = 0;
  if (total <= kNameChars) {
    for (const NameCharacter& c : chars) putNameCharacter(p, c, keepCase);
    columns = total;
  } else {
    constexpr int kTail = (kNameChars - 3) * 2 / 3;
    constexpr int kHead = kNameChars - 3 - kTail;
    size_t first = chars.size();  // the first character of the kept end
    int tail = 0;
    while (first > 0 && tail + chars[first - 1].columns <= kTail) tail += chars[--first].columns;
    int head = 0;
    for (size_t i = 0; i < first && head + chars[i].columns <= kHead; ++i) {
      putNameCharacter(p, chars[i], keepCase);
      head += chars[i].columns;
    }
    for (int i = 0; i < 3; ++i) prnPutChar('.');
    for (size_t i = first; i < chars.size(); ++i) putNameCharacter(p, chars[i], keepCase);
    columns = head + 3 + tail;
  }
  for (; columns < kNameField; ++columns) prnPutChar(' ');
}

void putText(const char* text) {
  for (const char* p = text; *p != 0; ++p) prnPutChar(static_cast<uint8_t>(*p));
}

}  // namespace

void prnWriteNumber(uint16_t value, int places, bool keepZeros) {
  if (places != 2 && places != 4 && places != 5) places = 5;
  uint16_t place = 1;
  // The weight of the leftmost digit: 10 for 2 places, 10000 for 5.
  for (int i = 1; i < places; ++i) place = static_cast<uint16_t>(place * 10);
  // A value too wide for its places shows its low places.
  uint32_t rest = value % (static_cast<uint32_t>(place) * 10);
  // Blanks are sent until the first nonzero digit, so 7 in 2 places is " 7", and 0 without
  // keepZeros is all blanks.
  bool digits = keepZeros;
  for (; place > 0; place = static_cast<uint16_t>(place / 10)) {
    const uint8_t d = static_cast<uint8_t>(rest / place);
    rest %= place;
    if (d != 0) digits = true;
    prnPutChar(digits ? static_cast<uint8_t>('0' + d) : ' ');
  }
}

void prnWriteDate(uint16_t year, uint8_t month, uint8_t day) {
  // Guards the index into the month table; the substitute text has the same 13 columns, so the box
  // stays aligned.
  if (month > 12) {
    putText("BOGUS DATE   ");
    return;
  }
  putText(kMonthNames[month]);
  prnPutChar(' ');
  prnWriteNumber(day, 2);
  prnPutChar(' ');
  prnWriteNumber(year, 4);
  prnPutChar(' ');
}

void prnWriteTime(uint8_t hour, uint8_t minute) {
  const bool pm = hour >= 12;
  uint8_t shown = hour;
  // Hour 0 shows as 12 AM, 12 stays 12 PM, and 14 becomes 2 PM.
  if (hour == 0) shown = 12;
  else if (hour > 12) shown = static_cast<uint8_t>(hour - 12);
  prnPutChar(' ');
  prnWriteNumber(shown, 2);
  prnPutChar(':');
  prnWriteNumber(minute, 2, true);
  prnPutChar(' ');
  prnPutChar(pm ? 'P' : 'A');
  prnPutChar('M');
}

void printHeaderWith(const char* fileName, const FileStamp& stamp, const char* fileDateLabel,
                     bool keepCase, bool utf8Name) {
  const uint8_t saved = suppressOutput;
  suppressOutput = 0;
  prnPutString(kLine1.text);
  prnPutString(kFilenameLabel);
  // The name in capitals unless kept, without control characters, cut in the middle when long.
  putName(reinterpret_cast<const uint8_t*>(fileName), keepCase, utf8Name);
  prnPutString(kBarLineEnd);
  prnPutString(kLine3.text);
  prnPutString(kCurrentDateLabel);
  prnWriteDate(today.year, today.month, today.day);
  prnWriteTime(nowTime.hour, nowTime.minute);
  const char bar[2] = {static_cast<char>(kVertical), 0};
  prnPutString("  ");
  prnPutString(bar);
  prnPutString(fileDateLabel);
  prnPutString(bar);
  prnPutString(" ");
  if (stamp.valid) {
    prnWriteDate(stamp.year, stamp.month, stamp.day);
    prnWriteTime(stamp.hour, stamp.minute);
  } else {
    for (int i = 0; i < 13 + 9; ++i) prnPutChar(' ');
  }
  prnPutString(kBarLineEnd);
  prnPutString(kLine5.text);
  suppressOutput = saved;
}

void printHeader(const char* fileName) {
  // A file the list shows under a generated alias is named as it is on disk: in its own
  // characters for a plain-text queue or a PDF, in code page 437 for the rest.
  char hostName[256];
  bool aliased = false;
  const bool text = prnTakesUnicode();
  const uint16_t found = text ? dosTextHostNameOf(fileName, hostName, sizeof hostName, &aliased)
                              : dosHostName(fileName, hostName, sizeof hostName, &aliased);
  if (found == dosOk && aliased) {
    printHeaderWith(hostName, readFileStamp(fileName), "File Date:", true, text);
    return;
  }
  printHeaderWith(fileName, readFileStamp(fileName), "File Date:");
}
