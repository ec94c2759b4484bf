// The boxed page header and the printed and on-screen dates and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "print_fixture.h"

namespace {

using HeaderTest = PrintTest;

// Cuts the captured stream at each CR LF. An empty line gives an empty entry, but a CR LF at the
// very end adds nothing after it, so a header ending in two CR LFs yields a sixth, empty row and
// no seventh. Text after the last CR LF is kept as a row.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find("\r\n", at);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST_F(HeaderTest, SixLinesOfSeventyEightColumnsWithTheBarsInPlace) {
  printHeaderWith("test.txt", stamp(), "File Date:");
  const std::string out = harnessPrinterBytes();
  EXPECT_EQ(out, header());
  const auto rows = splitLines(out);
  ASSERT_EQ(rows.size(), 6u);
  // Each row adds up to 78: in the fourth, the fields of 15, 25, 10 and 23 columns plus five bars,
  // which puts the bars at 0, 16, 42, 53 and 77.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].size(), 78u) << i;
  EXPECT_EQ(rows[5], "");
  // The cast matters where char is signed: 0xB3 would otherwise compare as a negative number.
  for (int col : {0, 16, 42, 53, 77}) EXPECT_EQ(static_cast<uint8_t>(rows[3][col]), 0xB3) << col;
  EXPECT_EQ(static_cast<uint8_t>(rows[2][42]), 0xC2);
  EXPECT_EQ(static_cast<uint8_t>(rows[4][53]), 0xC1);
}

// A name longer than the field keeps its start and its end (which holds the file's own name) with
// "..." between, 55 columns in all.
TEST_F(HeaderTest, NameInCapitalsCutInTheMiddleToFiftyFiveWithoutControlBytes) {
  // The field is one blank and 59 columns. README.DOC takes 10, so 49 blanks follow.
  printHeaderWith("readme.doc", stamp(), "File Date:");
  EXPECT_EQ(splitLines(harnessPrinterBytes())[1],
            "\xB3 Filename:     \xB3 README.DOC" + rep(' ', 49) + "\xB3");
  // Starts the capture again; row 1 would otherwise still be the name line of the header before.
  fresh();
  // 60 characters, one more than the field holds: the first 18 and the last 34 stay, and with the
  // three dots make 55, leaving 4 blanks.
  const std::string longName = "c:\\" + rep('a', 57);
  printHeaderWith(longName.c_str(), stamp(), "File Date:");
  EXPECT_EQ(splitLines(harnessPrinterBytes())[1],
            "\xB3 Filename:     \xB3 C:\\" + rep('A', 15) + "..." + rep('A', 34) + rep(' ', 4) + "\xB3");
  fresh();
  // A path of 3,831 bytes: the file's own name at its end is there.
  const std::string deep = "c:\\" + rep('d', 3815) + "\\report.txt";
  printHeaderWith(deep.c_str(), stamp(), "File Date:");
  EXPECT_EQ(splitLines(harnessPrinterBytes())[1],
            "\xB3 Filename:     \xB3 C:\\" + rep('D', 15) + "..." + rep('D', 23) + "\\REPORT.TXT" + rep(' ', 4) +
                "\xB3");
  fresh();
  // The literal is in two pieces because c is a hex digit and would be read as part of the \x1B
  // escape. The tab and the Esc vanish without leaving a blank, while the byte 0x82 passes
  // unchanged.
  printHeaderWith("a\tb\x1B" "c\x82", stamp(), "File Date:");
  EXPECT_EQ(splitLines(harnessPrinterBytes())[1],
            "\xB3 Filename:     \xB3 ABC\x82" + rep(' ', 55) + "\xB3");
}

// Unlike the names above, these keep their case. The blanks expected in each field are 59 less the
// columns taken, not the bytes: three wide characters and " notes.txt" take 6 + 10 = 16, so 43
// follow.
TEST_F(HeaderTest, AUtf8NameOnAPlainTextQueueIsItsOwnCharactersInAFieldCountedInColumns) {
  const std::string bar = "\u2502", jp = "\u65E5\u672C\u8A9E";
  struct Case {
    std::string name, field;
  };
  const Case cases[] = {
      {"Gr\u00FC\u00DFe.txt", "Gr\u00FC\u00DFe.txt" + rep(' ', 50)},
      {jp + " notes.txt", jp + " notes.txt" + rep(' ', 43)},  // three characters of two columns
      {rep('a', 3) + "\u00E9" + rep('b', 60), rep('a', 3) + "\u00E9" + rep('b', 14) + "..." + rep('b', 34) + rep(' ', 4)},
      // Wide characters: 9 at the start and 17 at the end, 55 columns with "...".
      {[&] { std::string s; for (int i = 0; i < 30; ++i) s += "\u65E5"; return s; }(),
       [&] {
         std::string head, tail;
         for (int i = 0; i < 9; ++i) head += "\u65E5";
         for (int i = 0; i < 17; ++i) tail += "\u65E5";
         return head + "..." + tail + rep(' ', 4);
       }()},
      // A combining accent takes no column; a byte that is not UTF-8 is one small square; a
      // control byte is left out.
      {"e\u0301t\xFFx\ty", "e\u0301t\u25A0xy" + rep(' ', 54)},
      // A long name keeps its start and its end, a wide character at its end whole.
      {rep('a', 54) + jp, rep('a', 18) + "..." + rep('a', 28) + jp + rep(' ', 4)},
      // Widths as utf8proc gives them: the check mark and the rocket are wide, a Thai vowel sign
      // takes no column; an emoji sequence is one character of two columns.
      {"\u2705 done.txt", "\u2705 done.txt" + rep(' ', 48)},
      {"\U0001F680.md", "\U0001F680.md" + rep(' ', 54)},
      {"\u0E01\u0E31.txt", "\u0E01\u0E31.txt" + rep(' ', 54)},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467.txt", "\U0001F468\u200D\U0001F469\u200D\U0001F467.txt" + rep(' ', 53)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Has to come after fresh(), which resets the harness.
    harnessPrinterTextRoute(true);
    printHeaderWith(c.name.c_str(), stamp(), "File Date:", true, true);
    const auto rows = splitLines(harnessPrinterBytes());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1], bar + " Filename:     " + bar + " " + c.field + bar);
    // The corner is one character but three bytes in UTF-8.
    EXPECT_EQ(rows[0].substr(0, 3), "\u250C");
  }
}

// Nine columns each: the hour is padded with a blank, the minute with a zero. Hour 0 and hour 12
// both print as 12, told apart by AM and PM; 13 prints as 1.
TEST_F(HeaderTest, TimesInTwelveHourForm) {
  const struct {
    uint8_t hour, minute;
    const char* text;
  } cases[] = {{0, 0, " 12:00 AM"},  {9, 5, "  9:05 AM"},  {11, 59, " 11:59 AM"},
               {12, 59, " 12:59 PM"}, {13, 0, "  1:00 PM"}, {23, 7, " 11:07 PM"}};
  for (const auto& c : cases) {
    fresh();
    prnWriteTime(c.hour, c.minute);
    EXPECT_EQ(harnessPrinterBytes(), c.text) << int(c.hour) << ":" << int(c.minute);
  }
}

// Month 0 is not bogus: it prints no name, and day 0 prints as two blanks, so that text has 9
// columns instead of 13. Months above 12 replace the whole date, day and year included, by a text
// padded to 13.
TEST_F(HeaderTest, DatesOfThirteenColumnsAndTheBogusDate) {
  const struct {
    uint16_t year;
    uint8_t month, day;
    const char* text;
  } cases[] = {{1991, 6, 17, "June 17 1991 "}, {1991, 3, 5, "Mar.  5 1991 "}, {2044, 5, 1, "May   1 2044 "},
               {1980, 0, 0, "    1980 "},      {1991, 13, 1, "BOGUS DATE   "}, {2000, 255, 9, "BOGUS DATE   "}};
  for (const auto& c : cases) {
    fresh();
    prnWriteDate(c.year, c.month, c.day);
    EXPECT_EQ(harnessPrinterBytes(), c.text) << c.text;
  }
}

// A packed stamp of zeros counts as readable: it decodes to month 0, day 0 of 1980 at midnight.
// With the four columns of the month name gone, the row has 74 columns and its last bar moves
// left.
TEST_F(HeaderTest, UnsetStampShortensLineFourByTheMonthName) {
  printHeaderWith("A", decodeFileStamp(0, 0), "File Date:");
  const auto row = splitLines(harnessPrinterBytes())[3];
  EXPECT_EQ(row.size(), 74u);
  EXPECT_EQ(row.substr(53), "\xB3     1980  12:00 AM\xB3");
}

// Only the date is replaced; the time is still printed, and the equal width of the bogus text
// keeps the last bar at column 77.
TEST_F(HeaderTest, BogusStampKeepsTheBox) {
  FileStamp bogus = stamp();
  bogus.month = 14;
  printHeaderWith("A", bogus, "File Date:");
  const auto row = splitLines(harnessPrinterBytes())[3];
  EXPECT_EQ(row.size(), 78u);
  EXPECT_EQ(row.substr(53), "\xB3 BOGUS DATE     9:05 AM\xB3");
}

// A value-initialised stamp has valid at 0, which blanks date and time together, all 23 columns,
// whatever the other members hold.
TEST_F(HeaderTest, UnreadableStampLeavesTheFieldsBlank) {
  printHeaderWith("A", FileStamp{}, "File Date:");
  const auto row = splitLines(harnessPrinterBytes())[3];
  EXPECT_EQ(row.substr(53), "\xB3" + rep(' ', 23) + "\xB3");
}

// The DOS packing: the date word holds years since 1980 from bit 9, the month from bit 5 and the
// day below; the time word holds the hour from bit 11, the minute from bit 5 and two-second units
// below, so 29 stands for 58 seconds.
TEST_F(HeaderTest, PackedStampDecodes) {
  // 3 March 1991 9:05:58; year field 127 is 2107.
  const FileStamp s = decodeFileStamp(static_cast<uint16_t>((11 << 9) | (3 << 5) | 3),
                                      static_cast<uint16_t>((9 << 11) | (5 << 5) | 29));
  EXPECT_EQ(s.year, 1991);
  EXPECT_EQ(s.month, 3);
  EXPECT_EQ(s.day, 3);
  EXPECT_EQ(s.hour, 9);
  EXPECT_EQ(s.minute, 5);
  EXPECT_EQ(decodeFileStamp(0xFFFF, 0xFFFF).year, 2107);
}

TEST_F(HeaderTest, UserBoxCharactersDrawThePlainBox) {
  settings.userBoxOn = 1;
  printHeaderWith("A", stamp(), "File Date:");
  const auto rows = splitLines(harnessPrinterBytes());
  EXPECT_EQ(rows[0], "+" + rep('-', 15) + "+" + rep('-', 60) + "+");
  EXPECT_EQ(rows[2], "+" + rep('-', 15) + "+" + rep('-', 25) + "+" + rep('-', 10) + "+" + rep('-', 23) + "+");
  EXPECT_EQ(rows[3], "| Current date: | June 17 1991   2:30 PM  |File Date:| Mar.  3 1991   9:05 AM|");
}

// Both halves count: a header that merely cleared the flag would print correctly but let later
// output through.
TEST_F(HeaderTest, HeaderIsSentWhileOutputIsSilencedAndTheSilenceStays) {
  suppressOutput = 1;
  printHeaderWith("test.txt", stamp(), "File Date:");
  EXPECT_EQ(harnessPrinterBytes(), header());
  EXPECT_EQ(suppressOutput, 1);
}

// The label fills its 10-column field exactly, with no padding, so the bars at 42 and 53 stay in
// place.
TEST_F(HeaderTest, TheCompanionsLabel) {
  printHeaderWith("A", stamp(), " File:D/T ");
  EXPECT_EQ(splitLines(harnessPrinterBytes())[3].substr(42, 12), "\xB3 File:D/T \xB3");
}

// Leading zeros become blanks unless keep is set, and a value of 0 without it is blank throughout,
// which is how day 0 disappears from a date. Digits beyond the places are lost from the left:
// 12345 in two places gives 45.
TEST_F(HeaderTest, NumbersInPlaces) {
  const struct {
    uint16_t value;
    int places;
    bool keep;
    const char* text;
  } cases[] = {{5, 2, false, " 5"}, {5, 2, true, "05"}, {0, 2, false, "  "}, {1991, 4, false, "1991"},
               {42, 3, false, "   42"}, {65535, 5, false, "65535"}, {12345, 2, false, "45"}};
  for (const auto& c : cases) {
    fresh();
    prnWriteNumber(c.value, c.places, c.keep);
    EXPECT_EQ(harnessPrinterBytes(), c.text) << c.value << "/" << c.places;
  }
}

// The screen form is wider than the printed one, with two blanks between the parts and after the
// year, and has its own bogus text. Month 0 again drops just the name, leaving 12 columns of the
// 16.
TEST_F(HeaderTest, ScreenDateForm) {
  moveTo(7, 3);
  writeDateOnScreen(1991, 3, 5);
  EXPECT_EQ(harnessRowText(7).substr(3, 16), "Mar.   5  1991  ");
  moveTo(8, 0);
  writeDateOnScreen(1991, 0, 17);
  EXPECT_EQ(harnessRowText(8).substr(0, 12), "  17  1991  ");
  moveTo(9, 0);
  writeDateOnScreen(1991, 13, 17);
  EXPECT_EQ(harnessRowText(9).substr(0, 12), "BOGUS DATE! ");
}

TEST_F(HeaderTest, ReadFileStampTakesTheFilesLastWrite) {
  // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
  char dir[] = "/tmp/qm_stamp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/STAMP.TXT";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  tm when{};
  // tm counts years from 1900 and months from 0, so 91 and 2 mean March 1991.
  when.tm_year = 91;
  when.tm_mon = 2;
  when.tm_mday = 3;
  when.tm_hour = 9;
  when.tm_min = 5;
  // Lets mktime decide whether daylight saving applied. It reads the fields as local time, so the
  // stamp has to come back in local time to match.
  when.tm_isdst = -1;
  const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  harnessMapDrive('C', dir);
  const FileStamp s = readFileStamp("C:\\STAMP.TXT");
  EXPECT_EQ(s.valid, 1);
  EXPECT_EQ(s.year, 1991);
  EXPECT_EQ(s.month, 3);
  EXPECT_EQ(s.day, 3);
  EXPECT_EQ(s.hour, 9);
  EXPECT_EQ(s.minute, 5);
  EXPECT_EQ(readFileStamp("C:\\NOFILE.TXT").valid, 0);
  // The file goes first, since rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
