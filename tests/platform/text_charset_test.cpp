// Which charset a file's bytes are in, and its characters for the screen, raw printers and
// plain-text queues.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "platform/text_charset.h"

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct DecisionCase {
  const char* what;
  std::string bytes;
  uint8_t charset;
};

TEST(TextCharset, EachSampleIsDecidedFromItsOwnBytes) {
  const DecisionCase cases[] = {
      {"ASCII decides nothing", "plain text\r\n\tand a tab\f", charsetUndecided},
      {"code-page-437 box art", "\xC9\xCD\xCD\xCD\xBB\r\n\xBA abc \xBA\r\n\xC8\xCD\xCD\xCD\xBC\r\n", charsetCp437},
      {"code-page-437 pairs that are valid UTF-8 (\"═╗\", \"─┐\", \"╔╗\")",
       "  \xCD\xBB\r\n  \xC4\xBF\r\n \xC9\xBB\r\n", charsetCp437},
      {"a code-page-437 graphic before an accented letter (\"═é\")", "x \xCD\x82 y", charsetCp437},
      {"UTF-8 Cyrillic (pairs of 0xD0 and 0xD1 leads)", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       charsetUtf8},
      {"code-page-437 accented letters", "Gr\x81\xE1" "e aus K\x94ln, caf\x82", charsetCp437},
      {"UTF-8 Latin", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", charsetUtf8},
      {"UTF-8 CJK and emoji", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", charsetUtf8},
      {"UTF-8 box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", charsetUtf8},
      {"a valid pair, then an invalid byte", "\xC3\xBC then \x81", charsetCp437},
      {"overlong form", "\xC0\xAF", charsetCp437},
      {"a surrogate", "\xED\xA0\x80", charsetCp437},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", charsetCp437},
      {"a stray continuation byte", "ab\xBF", charsetCp437},
      {"three invalid bytes among 2,000 Greek letters", [] {
         std::string s;
         for (int i = 0; i < 2000; ++i) s += std::string(i == 5 || i == 700 || i == 1500 ? "\xFF" : "") + (i % 2 ? "\xCE\xB1" : "\xCF\x89");
         return s;
       }(),
       charsetUtf8},
      {"one invalid byte for every 40 UTF-8 bytes", [] {
         std::string s;
         for (int i = 0; i < 400; ++i) s += i % 20 == 0 ? "\x81\xC3\xA9" : "\xC3\xA9";
         return s;
       }(),
       charsetCp437},
      {"one for every 50 non-ASCII bytes", [] {
         std::string s;
         for (int i = 0; i < 400; ++i) s += i % 25 == 0 ? "\x81\xC3\xA9" : "\xC3\xA9";
         return s;
       }(),
       charsetUtf8},
      {"code-page-437 box art with a valid pair among its lines",
       "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA \xC3\xA9 \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n", charsetCp437},
  };
  for (const auto& c : cases)
    EXPECT_EQ(charsetOfBytes(bytesOf(c.bytes), static_cast<uint32_t>(c.bytes.size())), c.charset) << c.what;
}

class TextCharsetFile : public DosDrive {
 protected:
  // Decides after the first `block` bytes of a file holding `content`, read through a handle.
  uint8_t afterFirstBlock(const std::string& content, uint16_t block) {
    file("T.TXT", content);
    uint16_t h = 0;
    EXPECT_EQ(dosOpen("C:\\T.TXT", 0, &h), dosOk);
    std::string buffer(block, '\0');
    uint16_t got = 0;
    EXPECT_EQ(dosRead(h, buffer.data(), block, &got), dosOk);
    const uint8_t charset = charsetAfterBlock(charsetUndecided, h, bytesOf(buffer), got);
    // The look ahead leaves the position where the block ended.
    uint64_t at = 0;
    dosSeek(h, 0, 1, &at);
    EXPECT_EQ(at, got);
    dosClose(h);
    return charset;
  }
};

TEST_F(TextCharsetFile, ABlockThatEndsSoonAfterItsFirstNonAsciiByteLooksAhead) {
  const std::string ascii(1000, 'a');
  // "ü" cut by the block's end: the rest of the character and the text after it decide.
  EXPECT_EQ(afterFirstBlock(ascii + "\xC3\xBC and more \xC3\xA9", 1001), charsetUtf8);
  // A weak pair just before the block's end, invalid code page 437 after it.
  EXPECT_EQ(afterFirstBlock(ascii + "\xCD\xBB" + "\xBA x \xC8\xCD", 1002), charsetCp437);
  // One weak pair and nothing after it: code page 437.
  EXPECT_EQ(afterFirstBlock(ascii + "\xCD\xBB", 1002), charsetCp437);
}

// A file's charset does not depend on where its first block ends: the same bytes follow the
// first non-ASCII byte, whether the block holds them or the look ahead reads them.
TEST_F(TextCharsetFile, TheDecisionIsTheSameWhereverTheFirstBlockEnds) {
  const std::string ascii(1000, 'a');
  const std::string tails[] = {"\xE2\x95\x9F" "a\x9F", "\xC3\xBC ok " + std::string(2000, 'x') + "\x81",
                               "\xE6\x97\xA5 " + std::string(5000, 'x') + "\x81"};
  for (const std::string& tail : tails) {
    const std::string content = ascii + tail;
    const uint8_t whole = afterFirstBlock(content, static_cast<uint16_t>(content.size()));
    for (uint16_t block : {1001, 1002, 1004, 1500}) EXPECT_EQ(afterFirstBlock(content, block), whole) << block;
  }
  // Further than the look ahead's reach an invalid byte decides nothing.
  EXPECT_EQ(afterFirstBlock(ascii + "\xE6\x97\xA5 " + std::string(5000, 'x') + "\x81", 1001), charsetUtf8);
}

TEST(TextCharset, QuilcharsetOverridesTheDecision) {
  const struct {
    const char* value;
    uint8_t charset;
  } cases[] = {{"cp437", charsetCp437}, {"UTF-8", charsetUtf8}, {"utf8", charsetUtf8},
               {"auto", charsetUndecided}, {"", charsetUndecided}};
  for (const auto& c : cases) {
    setenv("QUILCHARSET", c.value, 1);
    EXPECT_EQ(charsetSetting(), c.charset) << c.value;
  }
  unsetenv("QUILCHARSET");
  EXPECT_EQ(charsetSetting(), charsetUndecided);
}

std::string cells(char32_t cp, bool screen) {
  uint8_t out[3];
  const uint8_t n = cp437ForCharacter(cp, out, screen);
  return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(TextCharset, CharactersMapToCodePage437LookAlikesOrOneReplacement) {
  const struct {
    char32_t cp;
    const char* screen;
    const char* printer;
  } cases[] = {
      {0x00FC, "\x81", "\x81"},        // ü
      {0x00BD, "\xAB", "\xAB"},        // ½
      {0x00A3, "\x9C", "\x9C"},        // £
      {0x03A3, "\xE4", "\xE4"},        // Σ
      {0x2554, "\xC9", "\xC9"},        // ╔
      {0x2588, "\xDB", "\xDB"},        // █
      {0x2014, "-", "-"},              // —
      {0x2013, "-", "-"},              // –
      {0x2019, "'", "'"},              // ’
      {0x201C, "\"", "\""},            // “
      {0x2026, "...", "..."},          // …
      {0x00A0, " ", " "},              // no-break space
      {0x2022, "\xF9", "\xF9"},        // • (its own slot 0x07 is the bell)
      {0x2192, "\x1A", ">"},           // → : a control slot, so a plain stand-in on paper
      {0x2665, "\x03", "*"},           // ♥
      {0x65E5, "\xFE", "\xFE"},        // 日
      {0x1F600, "\xFE", "\xFE"},       // an emoji
      {0xFEFF, "", ""},                // the byte-order mark
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cells(c.cp, true), c.screen) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(cells(c.cp, false), c.printer) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

TEST(TextCharset, BoxDrawingCharactersTakeTheSlotOfTheirShape) {
  const struct {
    char32_t cp;
    uint8_t slot;
  } cases[] = {{0x250C, 0}, {0x2554, 0}, {0x256D, 0}, {0x2510, 1}, {0x2557, 1}, {0x2514, 2},
               {0x255A, 2}, {0x2518, 3}, {0x256F, 3}, {0x253C, 4}, {0x256C, 4}, {0x2502, 5},
               {0x2503, 5}, {0x2551, 5}, {0x2500, 6}, {0x2501, 6}, {0x2550, 6}, {0x251C, 7},
               {0x2560, 7}, {0x2524, 8}, {0x2563, 8}, {0x252C, 9}, {0x2566, 9}, {0x2534, 10},
               {0x2569, 10}, {0x2573, 11}, {0x2588, 11}, {0x00E9, 11}, {0x65E5, 11}};
  for (const auto& c : cases)
    EXPECT_EQ(boxSlotOfCharacter(c.cp), c.slot) << std::hex << static_cast<uint32_t>(c.cp);
}

// Converts one piece with the decoder `d` carries from the piece before.
template <typename F>
std::string convertInParts(F convert, Utf8Decoder& d, const std::string& p) {
  std::string buffer(p.size() * 3 + 3, '\0');
  const size_t n = convert(d, bytesOf(p), p.size(), reinterpret_cast<uint8_t*>(buffer.data()));
  return buffer.substr(0, n);
}

// Converts `parts` one call each, as the printer buffer hands them over.
template <typename F>
std::string convertInParts(F convert, std::initializer_list<std::string> parts) {
  Utf8Decoder d{};
  std::string out;
  for (const std::string& p : parts) out += convertInParts(convert, d, p);
  return out;
}

TEST(TextCharset, RoutesGetUtf8TextOrCodePage437WithCharactersCutByTheBufferKeptWhole) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\xA6 \xE6\x97\xA5\r\n\f";
  // Cut inside "ü" and inside "—".
  const auto parts = {text.substr(0, 3), text.substr(3, 6), text.substr(9)};
  EXPECT_EQ(convertInParts(utf8ToUtf8Text, parts), text);
  EXPECT_EQ(convertInParts(utf8ToCp437, parts), "Gr\x81\xE1" "e - \"q\" ... \xFE\r\n\f");
  // An invalid sequence is one replacement each; the byte that broke it is kept.
  EXPECT_EQ(convertInParts(utf8ToUtf8Text, {"a\xC3(b\x80"}), "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
  EXPECT_EQ(convertInParts(utf8ToCp437, {"a\xC3(b\x80"}), "a\xFE(b\xFE");
}

// The mapping of `text` fed one byte at a time: each character goes through the decoder alone.
template <typename F>
std::string convertByteByByte(F convert, const std::string& text) {
  Utf8Decoder d{};
  std::string out;
  for (char c : text) out += convertInParts(convert, d, std::string(1, c));
  return out;
}

TEST(TextCharset, RawRoutesGiveTheSameBytesForAWholeBufferAsByteByByte) {
  // Runs of characters after sixteen ASCII bytes (where a whole buffer takes its fast steps),
  // with the leads that need a closer look, invalid and cut sequences, at the end too.
  const std::string ascii = "0123456789abcdef";
  const std::string texts[] = {
      ascii + "K\xC3\xB6ln \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 \xC3\xA9\xC3\xA8x\xE2\x95\x90\xC3\xBC\r\n",
      ascii + "\xC0\x80 \xC1\xBF \xE0\xA0\x80 \xE0\x9F\xBF \xED\x9F\xBF \xED\xA0\x80 \xEF\xBB\xBF|",
      ascii + "\xE2\x80\xA6\xE2\x80\x94\xE2\x80\x9C\xC2\xA0\xE6\x97\xA5\xF0\x9F\x98\x80\xF4\x90\x80\x80 ",
      ascii + "\xC3(\xE2\x94(\xE2(\x80\xBF\xC3\xC3\xB6\xFE\xFF\xE2\x86\x92\xE2\x99\xA5 \xD0\xB4\xCE\xB1",
      ascii + "\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3",
      ascii + "ab\xE2\x94\x80\xE2\x94",
      ascii + "abc\xE2\x94\x80\xF0\x9F\x98",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(convertInParts(utf8ToCp437, {text}), convertByteByByte(utf8ToCp437, text));
    EXPECT_EQ(convertInParts(utf8ToCp437, {text + ascii + text}),
              convertByteByByte(utf8ToCp437, text + ascii + text));
  }
}

// The formatter's runs on raw routes, against the mapping character by character: a character
// that gives one byte above the blank stands as that byte, any other as the escape byte (with
// where it starts), and a run stops only before an invalid or cut sequence, wherever the text
// puts it.
TEST(TextCharset, RunsTakeEveryWholeCharacterAndStopBeforeABrokenOne) {
  // Characters of one byte: common ones, ones that need a closer look (other leads, four bytes).
  const std::string oneByte[] = {"K\xC3\xB6ln", "\xE2\x94\x80\xE2\x94\x80", "\xE2\x95\x90", "\xC3\xA9", "\xE2\x80\x94",
                                 "\xE2\x80\x9C", "\xCE\xB1", "\xD0\xB4", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                 "\xE0\xA0\x80", "\xED\x9F\xBF", "\xC2\xBD", "\xE2\x86\x92", "\t\r\n\f\x01 ", "words "};
  // Escaped: three bytes out, none, the blank look-alikes.
  const std::string escaped[] = {"\xE2\x80\xA6", "\xEF\xBB\xBF", "\xC2\xA0", "\xE2\x80\x83", "\xE2\x80\xAF"};
  // What stops one: invalid and cut sequences.
  const std::string stops[] = {"\xC3(", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x94",
                               "\xE2\xC3\xB6", "\xFF", "\xE6", "\xEF\xBB", ""};
  struct Expected {
    std::string bytes;
    std::vector<uint32_t> escapes;
  };
  auto expected = [](const std::string& text, bool plainBlanks) {
    Expected e;
    for (size_t i = 0; i < text.size();) {
      const uint8_t b = static_cast<uint8_t>(text[i]);
      char32_t cp = 0;
      const uint8_t length = b < 0x80 ? 1 : utf8CharacterAt(bytesOf(text) + i, text.size() - i, &cp);
      uint8_t out[3] = {b};
      if (b >= 0x80) {
        const bool one = cp437ForCharacter(cp, out, false) == 1;
        if (!one || (out[0] <= 0x20 && !(plainBlanks && out[0] == ' '))) {
          out[0] = kRunEscape;
          e.escapes.push_back(static_cast<uint32_t>(i));
        }
      }
      e.bytes.push_back(static_cast<char>(out[0]));
      i += length;
    }
    return e;
  };
  auto check = [&expected](const std::string& text, const std::string& stop, const std::string& tail) {
    const std::string whole = text + stop + (stop.empty() ? "" : tail);
    SCOPED_TRACE(whole);
    for (bool plainBlanks : {false, true}) {
      const Expected e = expected(text, plainBlanks);
      for (auto run : {utf8RunToCp437, utf8RunToCp437Portable}) {
        std::string out(whole.size() + 16, '\0');
        std::vector<uint32_t> from(whole.size() / 2 + 1), to(whole.size() / 2 + 1);
        RunEscapes escapes{from.data(), to.data(), 0};
        size_t took = 0;
        const size_t n =
            run(bytesOf(whole), whole.size(), reinterpret_cast<uint8_t*>(out.data()), &took, &escapes, plainBlanks);
        ASSERT_EQ(took, text.size());
        EXPECT_EQ(out.substr(0, n), e.bytes);
        from.resize(escapes.count);
        to.resize(escapes.count);
        EXPECT_EQ(from, e.escapes);
        for (uint32_t place : to) EXPECT_EQ(static_cast<uint8_t>(out[place]), kRunEscape);
        const auto escapeBytes = std::count(e.bytes.begin(), e.bytes.end(), static_cast<char>(kRunEscape));
        EXPECT_EQ(to.size(), static_cast<size_t>(escapeBytes));
      }
    }
  };
  // Each stop and each escaped character at every place of a 64-byte step, right after a
  // character of each length, with enough text after it for another step.
  const std::string tail = "tail \xC3\xB6 " + std::string(80, 'z') + "\xE2\x94\x80";
  for (const std::string& stop : stops)
    for (size_t pad = 0; pad < 140; ++pad) {
      check(std::string(pad, 'a') + oneByte[pad % 4], stop, tail);
      check(std::string(pad, 'a') + oneByte[pad % 4], stop, std::string(140, 'z'));  // a step of ASCII next
    }
  for (const std::string& e : escaped)
    for (size_t pad = 0; pad < 140; ++pad) check(std::string(pad, 'a') + oneByte[pad % 4] + e + tail, "\x80", "");
  // Mixed texts of any length.
  unsigned seed = 7;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int pieces = round % 50;
    for (int k = 0; k < pieces; ++k) {
      seed = seed * 1103515245u + 12345u;
      const unsigned pick = (seed >> 16) % 8;
      text += pick < 2 ? std::string((seed >> 20) % 40, 'a')
              : pick < 3 ? escaped[(seed >> 20) % std::size(escaped)]
                         : oneByte[(seed >> 20) % std::size(oneByte)];
    }
    seed = seed * 1103515245u + 12345u;
    check(text, stops[(seed >> 16) % std::size(stops)], "tail \xC3\xB6");
  }
}

TEST(TextCharset, TheBlankLookAlikesAreTheCharactersAPrinterGetsAsABlank) {
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    uint8_t utf8[4] = {0, 0, 0, 0};
    if (cp < 0x800) {
      utf8[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
      utf8[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      utf8[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
      utf8[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
      utf8[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
    uint8_t out[3];
    const bool blank = cp437ForCharacter(cp, out, false) == 1 && out[0] == ' ';
    ASSERT_EQ(utf8BlankLookAlike(utf8), blank) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(TextCharset, CodePage437TextBecomesUtf8WithTheNoBreakSpaceKept) {
  const std::string in = "\xDA\xC4\xBF caf\x82\xFF\r\n";
  std::string out(in.size() * 3, '\0');
  const size_t n = cp437ToUtf8Text(bytesOf(in), in.size(), reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(out.substr(0, n), "\u250C\u2500\u2510 caf\u00E9\u00A0\r\n");
}

}  // namespace
