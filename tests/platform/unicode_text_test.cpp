// Character widths and grapheme clusters: what utf8proc says, cluster by cluster.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string utf8(char32_t cp) {
  std::string s;
  appendUtf8(s, cp);
  return s;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Takes in all three mark categories: nonspacing, spacing and enclosing.
bool isMark(char32_t cp) {
  const int c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// Every code point on its own: decoded whole, and as many columns as utf8proc gives it, but for
// the marks (shown on a blank: one column), the C1 controls (the replacement character) and the
// C0 controls (no column).
TEST(UnicodeText, EveryCodePointTakesTheColumnsUtf8procGivesIt) {
  int disagree = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form, so the whole-length check below
    // could not hold for them.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string s = utf8(cp);
    Grapheme g;
    ASSERT_EQ(nextGrapheme(bytes(s), s.size(), &g), s.size()) << std::hex << static_cast<uint32_t>(cp);
    int want = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    char32_t first = cp;
    if (cp >= 0x80 && cp < 0xA0) {
      want = 1;
      first = 0xFFFD;
    } else if (want == 0 && isMark(cp)) {
      // Only a mark that utf8proc gives no width lands here: U+0301 has width 0, so one column and
      // a leading blank are expected. A mark with a width of its own keeps its code point first.
      want = 1;
      first = ' ';
    }
    // characterWidth is held to the raw utf8proc width, not to `want`: for a lone U+0301 it must
    // give 0 although the cluster takes one column.
    if (g.columns != want || g.cp[0] != first || g.invalid ||
        textColumns(bytes(s), s.size()) != static_cast<size_t>(want) ||
        (cp >= 0xA0 && characterWidth(cp) != utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)))) {
      // Reports the first nine mismatches only, while the count goes on, so a broad failure does
      // not flood the log.
      if (++disagree < 10) ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(cp) << " columns " << int(g.columns);
    }
  }
  EXPECT_EQ(disagree, 0);
}

// Both vectors run in parallel, one entry for each cluster, and clusterBytes adds up to the size
// of the text.
struct ClusterCase {
  const char* name;
  std::string text;
  std::vector<size_t> clusterBytes;  // bytes of each cluster in turn
  std::vector<int> columns;
};

TEST(UnicodeText, TextSplitsIntoTheClustersATerminalShows) {
  // Broken input differs by kind: E2 82 before "x" is a sequence cut short and makes one cluster
  // of two bytes, while the surrogate ED A0 80 makes three of one byte each.
  const ClusterCase cases[] = {
      {"ascii", "ab", {1, 1}, {1, 1}},
      {"decomposed accent", "cafe\xCC\x81!", {1, 1, 1, 3, 1}, {1, 1, 1, 1, 1}},
      {"greek", "\xCE\xB1\xCE\xB2", {2, 2}, {1, 1}},
      {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", {3, 3}, {2, 2}},
      {"rocket", "\xF0\x9F\x9A\x80", {4}, {2}},
      {"heart and selector", "\xE2\x9D\xA4\xEF\xB8\x8F", {6}, {2}},
      {"family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", {18}, {2}},
      {"flag", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {8}, {2}},
      {"skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {8}, {2}},
      {"hangul jamo", "\xE1\x84\x80\xE1\x85\xA1", {6}, {2}},
      {"mark first", "\xCC\x81x", {2, 1}, {1, 1}},
      {"invalid byte", "a\xFF" "b", {1, 1, 1}, {1, 1, 1}},
      {"overlong", "\xC0\x80", {1, 1}, {1, 1}},
      {"broken sequence", "\xE2\x82x", {2, 1}, {1, 1}},
      {"surrogate", "\xED\xA0\x80", {1, 1, 1}, {1, 1, 1}},
      {"c1 control", "\xC2\x85", {2}, {1}},
      {"zero width space", "\xE2\x80\x8B", {3}, {0}},
      {"crlf stay apart", "\r\n", {1, 1}, {0, 0}},
  };
  for (const ClusterCase& c : cases) {
    size_t at = 0;
    size_t k = 0;
    size_t columns = 0;
    while (at < c.text.size()) {
      Grapheme g;
      const size_t n = nextGrapheme(bytes(c.text) + at, c.text.size() - at, &g);
      // Stops the test before an extra cluster would index past the end of both vectors.
      ASSERT_LT(k, c.clusterBytes.size()) << c.name;
      EXPECT_EQ(n, c.clusterBytes[k]) << c.name << " cluster " << k;
      EXPECT_EQ(g.columns, c.columns[k]) << c.name << " cluster " << k;
      columns += g.columns;
      at += n;
      ++k;
    }
    // Catches too few clusters, which the check inside the loop cannot see.
    EXPECT_EQ(k, c.clusterBytes.size()) << c.name;
    EXPECT_EQ(textColumns(bytes(c.text), c.text.size()), columns) << c.name;
  }
}

TEST(UnicodeText, ALetterWithManyMarksKeepsItsFirstOnesAndStaysOneCluster) {
  std::string s = "a";
  for (int i = 0; i < 40; ++i) s += "\xCC\x81";
  Grapheme g;
  // The text is 81 bytes: "a" and 40 two-byte marks. All are consumed as one cluster, though only
  // kClusterMax code points are stored.
  EXPECT_EQ(nextGrapheme(bytes(s), s.size(), &g), s.size());
  EXPECT_EQ(g.count, kClusterMax);
  EXPECT_EQ(g.columns, 1);
  EXPECT_EQ(g.cp[0], U'a');
}

}  // namespace
