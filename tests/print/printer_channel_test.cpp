// The printer channel in the harness: silence, the two routes' error reporting, raw digits.
#include "print_fixture.h"

namespace {

using ChannelTest = PrintTest;

void put(const std::string& s) {
  for (unsigned char c : s) prnPutChar(c);
}

TEST_F(ChannelTest, SilencedCharIsRecordedButNeitherSentNorClearsAnError) {
  prnError = prnErrorFailed;
  prnNotReady = 1;
  suppressOutput = 1;
  prnPutChar('x');
  EXPECT_EQ(prnLastChar, 'x');
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  EXPECT_EQ(harnessPrinterBytes(), "");
  suppressOutput = 0;
  prnPutChar('y');
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(prnNotReady, 0);
  EXPECT_EQ(harnessPrinterBytes(), "y");
}

TEST_F(ChannelTest, ParallelReportsTheFailingByteAndEveryLaterOne) {
  harnessPrinterFailAtByte(3);
  put("abc");
  EXPECT_EQ(prnError, prnErrorNone);
  prnPutChar('d');
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  prnPutChar('e');
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(harnessPrinterBytes(), "abc");
}

TEST_F(ChannelTest, SerialNeverReportsAndLosesTheBytes) {
  settings.printerSerial = 1;
  harnessPrinterFailAtByte(2);
  put("abcdef");
  prnFlushChannel();
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(prnNotReady, 0);
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterBytes(), "ab");
}

TEST_F(ChannelTest, PrinterThatCannotBeOpenedFailsTheFirstByteAndReadsNotReady) {
  harnessPrinterNotReady(true);
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
  prnPutChar('a');
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  EXPECT_FALSE(prnFinishJob());
  harnessPrinterNotReady(false);
  EXPECT_NE(lptStatus(0) & 0x08, 0);
  prnPutChar('b');
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(harnessPrinterBytes(), "b");
}

TEST_F(ChannelTest, RawDigitsIgnoreTheSilenceAndTheLastChar) {
  prnPutChar('a');
  suppressOutput = 1;
  prnPutRaw('7');
  EXPECT_EQ(prnLastChar, 'a');
  EXPECT_EQ(harnessPrinterBytes(), "a7");
}

TEST_F(ChannelTest, StringsAreBoxTranslatedWhenUserBoxCharactersAreOn) {
  prnPutString("\xDA\xC4\xBF");
  settings.userBoxOn = 1;
  prnPutString("\xDA\xC4\xBF");
  EXPECT_EQ(harnessPrinterBytes(), "\xDA\xC4\xBF+-+");
}

TEST_F(ChannelTest, OneJobFromTheFirstByteToItsEnd) {
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterJobsEnded(), 0);  // nothing was sent: no job
  put("page");
  EXPECT_TRUE(prnFinishJob());
  put("next");
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterJobsEnded(), 2);
  EXPECT_EQ(harnessPrinterBytes(), "pagenext");
}

TEST_F(ChannelTest, LargeJobArrivesWhole) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + i % 26);
  put(big);
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterBytes(), big);
}

}  // namespace
