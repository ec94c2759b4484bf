// Screen cells: code page 437 stored as characters and read back as bytes; clusters by id.
#include "platform/cells.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cells, EveryCodePage437ByteReadsBackAsItself) {
  // The counter is an int because a uint8_t would wrap before 256. Bytes 0x00 and 0xFF are both
  // sent as blanks, yet must stay distinct here.
  for (int b = 0; b < 256; ++b) {
    const Cell c = cp437Cell(static_cast<uint8_t>(b), 0x1E);
    EXPECT_EQ(cellByte(c), b) << b;
    EXPECT_EQ(c.attr, 0x1E);
    EXPECT_EQ(c.flags, 0);
  }
}

TEST(Cells, ClustersAreKeptOnceAndSentWhole) {
  const char32_t cafe[] = {U'e', 0x0301};
  const char32_t ch = clusterCharacter(cafe, 2);
  EXPECT_GE(ch, kClusterIdBase);
  EXPECT_EQ(clusterCharacter(cafe, 2), ch);
  const char32_t other[] = {U'a', 0x0301};
  EXPECT_NE(clusterCharacter(other, 2), ch);
  // A single character needs no id and comes back as itself.
  EXPECT_EQ(clusterCharacter(cafe, 1), U'e');
  std::string out;
  appendCellUtf8(out, Cell{ch, 7, 0});
  EXPECT_EQ(out, "e\xCC\x81");
  EXPECT_EQ(cellBase(Cell{ch, 7, 0}), U'e');
  // A cluster has no code page 437 byte, so 0xFE stands in for it.
  EXPECT_EQ(cellByte(Cell{ch, 7, 0}), 0xFE);
}

TEST(Cells, BlanksAndControlsNeverGoOutAsControlBytes) {
  const struct {
    Cell cell;
    const char* sent;
  } cases[] = {
      {cp437Cell(0x00, 7), " "},
      {cp437Cell(0xFF, 7), " "},
      {cp437Cell(0x01, 7), "\xE2\x98\xBA"},
      {Cell{0x1B, 7, 0}, "\xEF\xBF\xBD"},
      {Cell{0x85, 7, 0}, "\xEF\xBF\xBD"},
      {Cell{0, 7, kCellTail}, " "},
      {Cell{0x1F680, 7, kCellWide}, "\xF0\x9F\x9A\x80"},
  };
  // A raw control such as 0x1B or 0x85 goes out as U+FFFD, while byte 0x01 made by cp437Cell has a
  // picture.
  for (const auto& c : cases) {
    std::string out;
    appendCellUtf8(out, c.cell);
    EXPECT_EQ(out, c.sent);
  }
}

}  // namespace
