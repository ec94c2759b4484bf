#include "print/page_header.h"

#include <array>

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
constexpr Run kLine5Runs[] = {{0xC0, 1}, {kHorizontal, 15}, {0xC1, 1}, {kHorizontal, 25},
                              {0xC1, 1}, {kHorizontal, 10}, {0xC1, 1}, {kHorizontal, 23},
                              {0xD9, 1}, {'\r', 1},         {'\n', 1}, {'\r', 1}, {'\n', 1}};
constexpr auto kLine1 = build<81>(kLine1Runs);
constexpr auto kLine3 = build<81>(kLine3Runs);
constexpr auto kLine5 = build<83>(kLine5Runs);
constexpr char kFilenameLabel[] = "\xB3 Filename:     \xB3 ";
constexpr char kCurrentDateLabel[] = "\xB3 Current date: \xB3 ";
constexpr char kBarLineEnd[] = "\xB3\r\n";

// The name field of a UTF-8 name: the first 55 characters (a letter with its marks, an emoji
// sequence: one character), control characters left out, a byte that is not UTF-8 as the small
// square; no more than 55 columns (a wide character takes two), then blanks to the field's end.
void putUtf8Name(const uint8_t* p, bool keepCase) {
  prnSetStreamCharset(charsetUtf8);
  size_t size = 0;
  while (p[size] != 0) ++size;
  int columns = 0;
  size_t at = 0;
  for (int taken = 0; at < size && taken < kNameChars; ++taken) {
    const uint8_t c = p[at];
    if (c < 0x80 && (at + 1 == size || p[at + 1] < 0x80)) {
      ++at;
      if (c < 0x20) continue;
      prnPutChar(c >= 'a' && c <= 'z' && !keepCase ? static_cast<uint8_t>(c - 'a' + 'A') : c);
      ++columns;
      continue;
    }
    Grapheme g;
    const size_t length = nextGrapheme(p + at, size - at, &g);
    const int width = g.columns;
    if (columns + width > kNameChars) break;
    if (g.cp[0] < 0x20) {
      at += length;
      continue;
    }
    if (g.cp[0] == 0xFFFD) {
      for (uint8_t b : {0xE2, 0x96, 0xA0}) prnPutChar(b);
      at += length;
    } else {
      // A mark with no letter before it sits on a blank.
      if (g.cp[0] == ' ' && p[at] != ' ') prnPutChar(' ');
      for (size_t k = 0; k < length; ++k) {
        const uint8_t b = p[at++];
        prnPutChar(b >= 'a' && b <= 'z' && !keepCase ? static_cast<uint8_t>(b - 'a' + 'A') : b);
      }
    }
    columns += width;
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
  for (int i = 1; i < places; ++i) place = static_cast<uint16_t>(place * 10);
  // A value too wide for its places shows its low places.
  uint32_t rest = value % (static_cast<uint32_t>(place) * 10);
  bool digits = keepZeros;
  for (; place > 0; place = static_cast<uint16_t>(place / 10)) {
    const uint8_t d = static_cast<uint8_t>(rest / place);
    rest %= place;
    if (d != 0) digits = true;
    prnPutChar(digits ? static_cast<uint8_t>('0' + d) : ' ');
  }
}

void prnWriteDate(uint16_t year, uint8_t month, uint8_t day) {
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
  // The first 55 characters of the name, in capitals unless kept, without control characters.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fileName);
  if (utf8Name) {
    putUtf8Name(p, keepCase);
  } else {
    int sent = 0;
    for (int taken = 0; p[taken] != 0 && taken < kNameChars; ++taken) {
      const uint8_t c = p[taken];
      if (c < 0x20) continue;
      prnPutChar(c >= 'a' && c <= 'z' && !keepCase ? static_cast<uint8_t>(c - 'a' + 'A') : c);
      ++sent;
    }
    for (; sent < kNameField; ++sent) prnPutChar(' ');
  }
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
