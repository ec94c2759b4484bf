// Files in code page 437 and UTF-8 through the print engine as the print job reads them (22,800-
// byte blocks from the file), on a raw route and on a plain-text queue, and through the preview.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos_files.h"
#include "platform/text_charset.h"
#include "print/print_menu.h"
#include "print_fixture.h"

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Lines of ASCII up to `size` bytes.
std::string asciiLines(size_t size) {
  std::string out;
  for (int i = 0; out.size() < size; ++i) out += "ascii line " + std::to_string(i) + " of plain text\r\n";
  return out.substr(0, size);
}

// A UTF-8 character cut by the first block's end: "ü" at bytes 22,799 and 22,800.
std::string cutAtTheBlock() {
  std::string s = asciiLines(22799 - 2) + "\r\n";
  return s + "\xC3\xBC" "ber Gr\xC3\xBC\xC3\x9F" "e\r\n";
}

struct Fixture {
  const char* what;
  std::string bytes;
  uint8_t charset;      // the decision
  int others;           // characters that become the twelfth user box character
  std::string textRoute;  // mode 1, filter on, no header, box off, one endless page: what a
                          // plain-text queue gets
};

const std::string kLatin = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n" + repeated("\xC3\xA9", 81) + "\r\n";
const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80\r\n\r\n\r\n\r\nend\r\n";
// kLatin and kCjk as mode 1 sends them: a carriage return in column 0 (after the wrap of the
// 81-letter line, on an empty line) is not sent.
const std::string kLatinSent = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n" + repeated("\xC3\xA9", 81) + "\n";
const std::string kCjkSent = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80\r\n\n\n\nend\r\n";
const std::string kBoxes = "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n\xE2\x94\x82\xC3\xA9\xE2\x94\x82\r\n"
                           "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x98\r\n";
const std::string kBoxArt = "\xC9\xCD\xCD\xBB\r\n\xBA ab \xBA\r\n\xC8\xCD\xCD\xBC caf\x82\r\n";
const std::string kInvalid = "caf\xC3\xA9 \xE9t\xE9\r\n";
// UTF-8 with characters that give a raw printer no byte or three (the byte-order mark, "…" also as
// the 80th character), blank look-alikes (a line of only a no-break space) and, past the sample
// the decision reads, broken sequences: a lead cut short, a stray continuation byte, a lead at a
// line end.
const std::string kOdd = "\xEF\xBB\xBF" "dots\xE2\x80\xA6 nbsp\xC2\xA0" "em\xE2\x80\x83" "space\r\n\xC2\xA0\r\n\r\n" +
                         std::string(79, 'a') + "\xE2\x80\xA6" "b\r\n";
const std::string kOddSent = "\xEF\xBB\xBF" "dots\xE2\x80\xA6 nbsp\xC2\xA0" "em\xE2\x80\x83" "space\r\n\xC2\xA0\r\n\n" +
                             std::string(79, 'a') + "\xE2\x80\xA6" "b\n";
const std::string kBroken = "\xC3(\x80\xE2\x94\r\n";
const std::string kBrokenSent = "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\r\n";

std::vector<Fixture> fixtures() {
  const std::string late = asciiLines(30000) + kLatin;
  return {
      {"ASCII", "plain line\r\nsecond\r\n", charsetUndecided, 0, "plain line\r\nsecond\r\n\f"},
      {"code-page-437 box art", kBoxArt, charsetCp437, 1,
       "\u2554\u2550\u2550\u2557\r\n\u2551 ab \u2551\r\n\u255A\u2550\u2550\u255D caf\u00E9\r\n\f"},
      {"UTF-8 Latin with an 81-character line", kLatin, charsetUtf8, 84, kLatinSent + "\f"},
      {"UTF-8 CJK and emoji", kCjk, charsetUtf8, 4, kCjkSent + "\f"},
      {"UTF-8 box drawing", kBoxes, charsetUtf8, 1, kBoxes + "\f"},
      {"invalid UTF-8 is code page 437", kInvalid, charsetCp437, 3,
       "caf\u251C\u2310 \u0398t\u0398\r\n\f"},
      {"a UTF-8 character cut by the block's end", cutAtTheBlock(), charsetUtf8, 3, cutAtTheBlock() + "\f"},
      {"a long ASCII start, UTF-8 later", late, charsetUtf8, 84, asciiLines(30000) + kLatinSent + "\f"},
      {"UTF-8 of no byte, three bytes, blank look-alikes and broken sequences", kOdd + asciiLines(5000) + kBroken,
       charsetUtf8, 9, kOddSent + asciiLines(5000) + kBrokenSent + "\f"},
      {"a UTF-8 character cut by the file's end", kLatin + "\xC3", charsetUtf8, 84, kLatinSent + "\xEF\xBF\xBD\f"},
  };
}

class CharsetPrintTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    root = harnessMapTempDrive('C');
  }
  void TearDown() override {
    unsetenv("QUILCHARSET");
    PrintTest::TearDown();
  }
  void writeFile(const std::string& content) {
    const int fd = ::open((root + "/T.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  // T.TXT through the engine as the print job drives it; what the printer got.
  std::string print(bool textRoute) {
    harnessResetPrinter();
    harnessPrinterTextRoute(textRoute);
    printState.lineOnPage = 0;
    printState.blankRun = 0;
    sendSetupCodes();
    if (settings.headerOff == 0) printHeaderWith("T.TXT", stamp(), "File Date:");
    startFile(printState, layoutFromSettings());
    uint16_t h = 0;
    EXPECT_EQ(dosOpen("C:\\T.TXT", 0, &h), dosOk);
    static uint8_t block[22800];
    for (;;) {
      uint16_t got = 0;
      EXPECT_EQ(dosRead(h, block, sizeof block, &got), dosOk);
      if (got == 0) break;
      formatFileBlock(printState, h, block, got);
      EXPECT_EQ(formatBytes(printState, block, got), got);
    }
    dosClose(h);
    endFile(printState);
    sendEndCode();
    printedPages = pagesLaidOut(printState);
    return harnessPrinterBytes();
  }
  std::string root;
  uint16_t printedPages = 0;
};

bool validUtf8(const std::string& s) {
  Utf8Decoder d{};
  std::string out(s.size() * 3 + 3, '\0');
  const size_t n = utf8ToUtf8Text(d, bytesOf(s), s.size(), reinterpret_cast<uint8_t*>(out.data()));
  return d.need == 0 && out.substr(0, n) == s;
}

std::string asCp437(const std::string& utf8) {
  Utf8Decoder d{};
  std::string out(utf8.size() * 3 + 3, '\0');
  const size_t n = utf8ToCp437(d, bytesOf(utf8), utf8.size(), reinterpret_cast<uint8_t*>(out.data()));
  return out.substr(0, n);
}

TEST_F(CharsetPrintTest, EveryFixtureInEveryModeOnBothRouteKindsAndThePreview) {
  for (const Fixture& f : fixtures()) {
    writeFile(f.bytes);
    // The decision, through the handle the print job reads with.
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("C:\\T.TXT", 0, &h), dosOk);
    static uint8_t block[22800];
    uint16_t got = 0;
    uint8_t charset = charsetUndecided;
    while (charset == charsetUndecided && dosRead(h, block, sizeof block, &got) == dosOk && got != 0)
      charset = charsetAfterBlock(charset, h, block, got);
    dosClose(h);
    EXPECT_EQ(charset, f.charset) << f.what;

    settings.headerOff = 1;
    settings.userBoxOn = 0;
    settings.printMode = 1;
    settings.pageLength = 0;
    EXPECT_EQ(print(true), f.textRoute) << f.what;
    settings.pageLength = 66;

    for (uint8_t mode : {0, 1, 2, 3})
      for (uint8_t box : {0, 1})
        for (uint8_t header : {0, 1}) {
          SCOPED_TRACE(std::string(f.what) + " mode " + std::to_string(mode) + " box " + std::to_string(box) +
                       " header " + std::to_string(header));
          settings.printMode = mode;
          settings.userBoxOn = box;
          settings.headerOff = header ? 0 : 1;
          settings.lineNumbers = mode == 2;
          const std::string text = print(true);
          const uint16_t textPages = printedPages;
          const std::string raw = print(false);
          EXPECT_TRUE(validUtf8(text));
          // The raw route gets the same characters in code page 437.
          EXPECT_EQ(asCp437(text), raw);
          EXPECT_EQ(printedPages, textPages);
          if (box) {
            // One user box character for each character, however many bytes it has.
            for (unsigned char c : raw) ASSERT_LT(c, 0x80);
            EXPECT_EQ(std::count(raw.begin(), raw.end(), '#'), f.others);
          }
          EXPECT_EQ(countPagesOf("T.TXT", mode), printedPages);
        }
  }
}

TEST_F(CharsetPrintTest, TheWrapCountsCharactersAndANumberNeverStandsInsideOne) {
  settings.headerOff = 1;
  settings.printMode = 2;
  settings.lineNumbers = 1;
  // 74 accented letters fill the line after its number; the 75th character wraps it and gets the
  // next number.
  writeFile(repeated("\xC3\xA9", 80) + "\xE6\x97\xA5" "x\r\n");
  EXPECT_EQ(print(true), num(1) + repeated("\xC3\xA9", 75) + num(2) + repeated("\xC3\xA9", 5) + "\xE6\x97\xA5" + "x\r\n" + "\f");
  // Mode 1, 60 lines to a page: 59 lines of 79 letters are one page; of 80 letters (the carriage
  // return is the 81st character) two.
  settings.printMode = 1;
  settings.lineNumbers = 0;
  for (const auto& [letters, pages] : {std::pair{79, 1}, std::pair{80, 2}}) {
    writeFile(repeated(repeated("\xC3\xA9", letters) + "\r\n", 59));
    print(false);
    EXPECT_EQ(printedPages, pages) << letters;
    EXPECT_EQ(countPagesOf("T.TXT", 1), pages) << letters;
  }
}

// On a plain-text queue a wide character takes two columns and a combining mark none, so that a
// line of 100 CJK characters (200 columns) is three printed lines; a raw route gets one
// code-page-437 character for each and counts one column.
TEST_F(CharsetPrintTest, TextRoutesCountColumnsAsTheCharactersPrint) {
  settings.headerOff = 1;
  settings.printMode = 1;
  settings.lineNumbers = 0;
  const std::string cjk = repeated("\xE6\x97\xA5", 100) + "\r\n";
  const struct {
    const char* what;
    std::string text;
    bool textRoute;
    uint16_t pages;
  } cases[] = {
      {"19 CJK lines: 57 printed lines", repeated(cjk, 19), true, 1},
      {"21 CJK lines: 63 printed lines", repeated(cjk, 21), true, 2},
      {"21 CJK lines on a raw route: 42 printed lines", repeated(cjk, 21), false, 1},
      {"59 lines of 80 decomposed accents fit their lines",
       repeated(repeated("e\xCC\x81", 79) + "\r\n", 59), true, 1},
      {"59 lines of 40 CJK characters and one more letter wrap", repeated(repeated("\xE6\x97\xA5", 40) + "x\r\n", 59), true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(c.text);
    const std::string sent = print(!c.textRoute ? false : true);
    EXPECT_EQ(printedPages, c.pages);
    if (c.textRoute) {
      EXPECT_TRUE(validUtf8(sent.substr(0, sent.size() - 1)));
      EXPECT_EQ(countPagesOf("T.TXT", 1), c.pages);
    }
  }
}

TEST_F(CharsetPrintTest, QuilcharsetDecidesForEveryFile) {
  settings.headerOff = 1;
  writeFile(kLatin);
  setenv("QUILCHARSET", "cp437", 1);
  // Every byte as it is, each one column: the 81-letter line of 162 bytes wraps twice, the second
  // time at its last byte, so that its carriage return stands in column 0 and is not sent.
  EXPECT_EQ(print(false), "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\n" + repeated("\xC3\xA9", 81) + "\n\f");
  setenv("QUILCHARSET", "utf-8", 1);
  writeFile(kBoxArt);
  const std::string text = print(true);
  EXPECT_TRUE(validUtf8(text));
  EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);  // box art read as UTF-8 is broken
}

TEST_F(CharsetPrintTest, PlainTextQueuesGetNoPrinterCodesButThePageBreak) {
  settings.headerOff = 1;
  settings.compressOn = 1;
  const uint8_t init[] = {0x1B, '@', 0xFF};
  const uint8_t compress[] = {0x0F, 0xFF};
  const uint8_t formFeed[] = {0x1B, 0x0C, 0x80, 0xFF};
  const uint8_t endCode[] = {0x1B, 'E', 0xFF};
  memcpy(settings.codeInit, init, sizeof init);
  memcpy(settings.codeCompress, compress, sizeof compress);
  memcpy(settings.codeFormFeed, formFeed, sizeof formFeed);
  memcpy(settings.codeEnd, endCode, sizeof endCode);
  writeFile(kLatin);
  EXPECT_EQ(print(true), kLatinSent + "\f");
  // A raw printer gets every code byte as it is, also in the middle of a UTF-8 file.
  EXPECT_EQ(print(false), "\x1B@\x0F" + asCp437(kLatinSent) + "\x1B\x0C\x80\x1B" "E");
}

}  // namespace
