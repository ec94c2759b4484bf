// The formatter's block path gives exactly what formatByte gives byte by byte: the same bytes to
// the printer, the same counters, the same stop at a page range's end or a failed write.
#include <cstring>
#include <random>

#include "platform/text_charset.h"
#include "print_fixture.h"

namespace {

struct Outcome {
  std::string bytes;
  size_t taken;
  uint8_t column, blankRun, prnLastChar, stopAfterPage, prnError;
  uint16_t lineOnPage;
  uint32_t lineNumber;
  uint16_t pageNumber;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "taken " << o.taken << " bytes " << o.bytes.size() << " column " << int(o.column) << " line "
            << o.lineOnPage << " number " << o.lineNumber << " page " << o.pageNumber << " blank "
            << int(o.blankRun) << " last " << int(o.prnLastChar) << " stop " << int(o.stopAfterPage)
            << " error " << int(o.prnError);
}

class BlockTest : public PrintTest {
 protected:
  struct Setup {
    uint8_t mode, box, filter, numbers, header;
    uint16_t length, skip, start, last;
    long failAt;
    const uint8_t* boxChars = nullptr;  // the twelve user box characters; a line feed for the
                                        // horizontal line when not given
    bool sendsHeader = false;           // the header goes out before the file, as in a job
  };

  // The text is UTF-8, and the printer a plain-text queue that shows whether a character was cut.
  bool utf8 = false;

  void apply(const Setup& s) {
    fresh();
    harnessPrinterTextRoute(utf8);
    settings.printMode = s.mode;
    settings.userBoxOn = s.box;
    settings.filterControls = s.filter;
    settings.lineNumbers = s.numbers;
    settings.headerOff = s.header ? 0 : 1;
    settings.pageLength = s.length;
    settings.skipLines = s.skip;
    if (s.boxChars != nullptr) memcpy(settings.userBoxChars, s.boxChars, sizeof settings.userBoxChars);
    else settings.userBoxChars[6] = '\n';  // a horizontal line becomes a line feed
    printState.startPage = s.start;
    printState.lastPage = s.last;
    pageRangeMode = s.last != 0;
    suppressOutput = s.start > 1;
    if (s.failAt >= 0) harnessPrinterFailAtByte(s.failAt);
    if (s.sendsHeader) printHeaderWith("TEST.TXT", stamp(), "File Date:");
    startFile(printState, layoutFromSettings());
    if (utf8) {
      printState.fileCharset = charsetUtf8;
      formatFileBlock(printState, 0, nullptr, 0);
    }
  }

  static Outcome outcome(size_t taken) {
    return Outcome{harnessPrinterBytes(), taken,      printState.column,     printState.blankRun,   prnLastChar,
                   printState.stopAfterPage,         prnError,   printState.lineOnPage, printState.lineNumber, printState.pageNumber};
  }

  Outcome byteByByte(const Setup& s, const std::string& text) {
    apply(s);
    size_t i = 0;
    while (i < text.size()) {
      const bool go = formatByte(printState, static_cast<uint8_t>(text[i++]));
      if (!go || prnError != 0) break;
    }
    return outcome(i);
  }

  Outcome inBlocks(const Setup& s, const std::string& text, std::mt19937& rng) {
    apply(s);
    size_t i = 0;
    while (i < text.size()) {
      const uint32_t want = std::uniform_int_distribution<uint32_t>(1, 700)(rng);
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(want, text.size() - i));
      const uint32_t took = formatBytes(printState, reinterpret_cast<const uint8_t*>(text.data()) + i, n);
      EXPECT_LE(took, n);
      i += took;
      if (took < n || printState.stopAfterPage || prnError != 0) break;
    }
    return outcome(i);
  }
};

std::string randomText(std::mt19937& rng, size_t size) {
  static const char* pieces[] = {"word ", "the ", "\t", "\r\n", "\r\n", "\r\n\r\n", "\n", "  ", "\r",
                                 "\f", "\x1B@", "\x01", "\xC4\xC4", "\xB3", "\x82", "\x7F", "x"};
  std::string s;
  while (s.size() < size) {
    const int k = std::uniform_int_distribution<int>(0, 19)(rng);
    if (k < 17) s += pieces[k];
    else s += std::string(std::uniform_int_distribution<size_t>(60, 100)(rng), 'L');  // wraps
  }
  return s;
}

std::string randomUtf8Text(std::mt19937& rng, size_t size) {
  static const char* pieces[] = {"word ", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xE2\x94\x80",
                                 "\xE2\x95\x94", "\r\n", "\r\n\r\n", "\t", "\f", "\x1B@", "\xC3", "\x80",
                                 "  ", "\n", "x"};
  std::string s;
  while (s.size() < size) {
    const int k = std::uniform_int_distribution<int>(0, 18)(rng);
    if (k < 16) {
      s += pieces[k];
    } else {
      const char* wide[] = {"\xC3\xBC", "\xE2\x80\x94", "a"};
      const size_t n = std::uniform_int_distribution<size_t>(60, 100)(rng);
      for (size_t i = 0; i < n; ++i) s += wide[(i + static_cast<size_t>(k)) % 3];  // wraps
    }
  }
  return s;
}

TEST_F(BlockTest, SameAsByteByByteInEverySettingForUtf8Text) {
  utf8 = true;
  std::mt19937 rng(11);
  for (uint8_t mode : {0, 1, 2, 3})
    for (uint8_t box : {0, 1})
      for (uint8_t numbers : {0, 1})
        for (int range = 0; range < 3; ++range) {
          const Setup s{mode, box, 1, numbers, static_cast<uint8_t>(range != 1),
                        static_cast<uint16_t>(range == 2 ? 0 : 12), 3,
                        static_cast<uint16_t>(range == 1 ? 3 : 1), static_cast<uint16_t>(range == 1 ? 5 : 0),
                        range == 2 ? std::uniform_int_distribution<long>(100, 5000)(rng) : -1,
                        reinterpret_cast<const uint8_t*>("++++*|-<>TB#")};
          const std::string text = randomUtf8Text(rng, 12000);
          const Outcome one = byteByByte(s, text);
          const Outcome many = inBlocks(s, text, rng);
          EXPECT_EQ(many, one) << "mode " << int(mode) << " box " << int(box) << " numbers " << int(numbers)
                               << " range " << range;
        }
}

TEST_F(BlockTest, SameAsByteByByteInEverySetting) {
  std::mt19937 rng(7);
  int cases = 0;
  for (uint8_t mode : {0, 1, 2, 3, 9})
    for (uint8_t box : {0, 1})
      for (uint8_t filter : {0, 1})
        for (uint8_t numbers : {0, 1})
          for (int range = 0; range < 3; ++range) {
            const Setup s{mode,
                          box,
                          filter,
                          numbers,
                          static_cast<uint8_t>(range != 1),
                          static_cast<uint16_t>(range == 2 ? 0 : 12),
                          3,
                          static_cast<uint16_t>(range == 1 ? 3 : 1),
                          static_cast<uint16_t>(range == 1 ? 5 : 0),
                          range == 2 ? std::uniform_int_distribution<long>(100, 5000)(rng) : -1};
            const std::string text = randomText(rng, 12000);
            const Outcome one = byteByByte(s, text);
            const Outcome many = inBlocks(s, text, rng);
            EXPECT_EQ(many, one) << "mode " << int(mode) << " box " << int(box) << " filter " << int(filter)
                                 << " numbers " << int(numbers) << " range " << range;
            ++cases;
          }
  EXPECT_EQ(cases, 120);
}

// User box characters may be control bytes themselves: a box byte that becomes a carriage return
// in column 0 is not sent, one that becomes a form feed ends the page, one the filter drops is
// dropped.
TEST_F(BlockTest, BoxCharactersThatAreControlBytes) {
  std::mt19937 rng(23);
  const uint8_t pool[] = {'\r', '\f', '\n', 0x1B, 0x01, '\t', ' ', '+', 0x82};
  for (int round = 0; round < 60; ++round) {
    uint8_t chars[12];
    for (uint8_t& c : chars) c = pool[std::uniform_int_distribution<int>(0, 8)(rng)];
    const uint8_t mode = static_cast<uint8_t>(round % 4);
    const uint8_t filter = static_cast<uint8_t>((round / 4) % 2);
    const uint8_t numbers = static_cast<uint8_t>((round / 8) % 2);
    const Setup s{mode, 1, filter, numbers, 1, 12, 3, 1, 0, -1, chars};
    const std::string text = randomText(rng, 6000);
    EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text))
        << "round " << round << " mode " << int(mode) << " filter " << int(filter);
  }
}

// An error left by what went before the block (the header) stops the block at its first byte,
// even one the filter drops or a carriage return in column 0 that is not sent, as it stops the
// byte-by-byte loop.
TEST_F(BlockTest, AnEarlierErrorStopsAtTheFirstByte) {
  std::mt19937 rng(5);
  for (const std::string& text : {std::string("\x01\x1B\x01") + "abc\r\n", std::string("\rabc\r\n")})
    for (uint8_t mode : {1, 2}) {
      const Setup s{mode, 0, 1, 1, 1, 12, 3, 1, 0, 1, nullptr, true};  // the header's second byte fails
      const Outcome one = byteByByte(s, text);
      EXPECT_EQ(one.taken, 1u);
      EXPECT_EQ(inBlocks(s, text, rng), one) << int(mode) << " " << text.size();
    }
}

// Plain lines with runs of empty lines and lines of blanks, for modes 2 and 3 to squeeze.
std::string squeezeText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "Line of ordinary text number " + std::to_string(i) + "\t end\r\n";
    if (i % 7 == 3) text += "\r\n\r\n\r\n";
    if (i % 11 == 5) text += "   \r\n \r\n";
    if (i % 13 == 8) text += "\n\n";
  }
  return text;
}

// A write that fails at any one byte stops both paths at the same byte with the same counters,
// also where the failing byte ends a run (a line feed before a carriage return in column 0).
TEST_F(BlockTest, AWriteFailingAtAnyByteStopsBothAlike) {
  std::mt19937 rng(3);
  const std::string text = "ab\n\rcd\r\n\r\nxy\f\tz \xC4\n\n\n  w\r\n";
  for (uint8_t mode : {0, 1, 2, 3})
    for (uint8_t box : {0, 1})
      for (uint8_t numbers : {0, 1})
        for (long failAt = 0; failAt < static_cast<long>(text.size()) * 3; ++failAt) {
          const Setup s{mode, box, 0, numbers, 0, 4, 1, 1, 0, failAt};
          EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text))
              << "mode " << int(mode) << " box " << int(box) << " numbers " << int(numbers) << " fail at "
              << failAt;
        }
}

TEST_F(BlockTest, LongPlainTextCrossesTheBufferAndPages) {
  std::mt19937 rng(11);
  const std::string text = squeezeText(3000);
  for (uint8_t mode : {0, 1, 2, 3}) {
    const Setup s{mode, 0, 1, 0, 1, 66, 6, 1, 0, -1};
    EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text)) << int(mode);
  }
}

// A write that fails inside a squeezed run of lines leaves the counters and the blank run as far
// as the byte that failed, wherever that byte stands (in a line, on a kept or a dropped line feed).
TEST_F(BlockTest, AFailedWriteInsideSqueezedLines) {
  std::mt19937 rng(13);
  const std::string text = squeezeText(60);
  for (uint8_t mode : {2, 3})
    for (long failAt = 40; failAt < 1600; failAt += 23) {
      const Setup s{mode, 0, 1, 0, 0, 30, 3, 1, 0, failAt};
      EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text)) << int(mode) << " fails at " << failAt;
    }
}

}  // namespace

// A write that fails on the last byte of a run, just before a carriage return in column 0 (a file
// with LF CR line ends): the block stops at the failed byte, as the byte-by-byte loop does, and
// leaves the carriage return for the resume.
TEST_F(BlockTest, AFailedWriteBeforeACarriageReturnInColumnZeroStopsThere) {
  std::mt19937 rng(3);
  for (int lineLength = 1; lineLength <= 40; ++lineLength) {
    std::string text;
    while (text.size() < 6000) text += std::string(static_cast<size_t>(lineLength), 'y') + "\n\r";
    for (uint8_t mode : {0, 1}) {
      const Setup s{mode, 0, 0, 0, 0, 0, 0, 1, 0, 80};
      EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text)) << "line " << lineLength << " mode " << int(mode);
    }
  }
}

// A UTF-8 file's run cut by a failed write: the columns as far as the failed byte are counted as
// byte by byte counts them (a broken sequence is one column, a lead byte waits for the rest).
TEST_F(BlockTest, AFailedWriteInsideUtf8TextCountsColumnsAsByteByByte) {
  std::mt19937 rng(9);
  utf8 = true;
  const std::string lines[] = {std::string(50, '\xE8') + "\n",
                               "ab\xE8\xE8\xE8" "cd\xC3\xA9\xC3\xA9\xE2\x82\xAC\r\n",
                               "\xF0\x9F\x98\x80\xFF\x80\x80x\xC3(\r\n", "\xF0\nV\xE2\x82\n"};
  for (const std::string& line : lines)
    for (uint8_t mode : {0, 1, 2})
      for (long failAt = 0; failAt < 12; ++failAt) {
        std::string text;
        while (text.size() < 400) text += line;
        const Setup s{mode, 0, 1, 0, 0, 0, 0, 1, 0, failAt};
        EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text)) << "mode " << int(mode) << " fail " << failAt;
      }
}

// A UTF-8 file with user box characters: a byte from 0x80 up is part of a character, never the
// code-page-437 graphic whose box character is a line feed.
TEST_F(BlockTest, Utf8BytesAreNeverTakenForTheLineFeedOfACodePageGraphic) {
  std::mt19937 rng(4);
  utf8 = true;
  uint8_t chars[12];
  for (uint8_t& c : chars) c = '\n';
  const std::string text = "\xDF" "a\xC3\xA9 \xE2\x94\x80\xE2\x94\x82 \xDF\xA4 x\r\n\xDF";
  for (uint8_t mode : {0, 1, 2}) {
    const Setup s{mode, 1, 0, 0, 0, 95, 3, 1, 3, -1, chars};
    EXPECT_EQ(inBlocks(s, text, rng), byteByByte(s, text)) << "mode " << int(mode);
  }
}
