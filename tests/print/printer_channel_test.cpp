// The printer channel in the harness: silence, the two routes' error reporting, raw digits.
#include "print_fixture.h"

namespace {

using ChannelTest = PrintTest;

// The loop variable is unsigned so that bytes from 0x80 up reach prnPutChar as 128 to 255. It
// never looks at prnError, so the bytes after a failure are still offered; the tests read the
// flags afterwards.
void put(const std::string& s) {
  for (unsigned char c : s) prnPutChar(c);
}

TEST_F(ChannelTest, SilencedCharIsRecordedButNeitherSentNorClearsAnError) {
  // A failure is planted first. While output is silenced, prnPutChar may change nothing but
  // prnLastChar; the 'y' sent after the silence ends is what clears both flags.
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
  // The offset counts from zero, so 3 lets 'a', 'b' and 'c' through and refuses 'd'. The 'e' is
  // refused as well, because the job stays failed.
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
  // Two bytes arrive and "cdef" is lost. The flush comes before the checks so that an error which
  // only a real write can raise would have shown by then.
  put("abcdef");
  prnFlushChannel();
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(prnNotReady, 0);
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterBytes(), "ab");
}

TEST_F(ChannelTest, PrinterThatCannotBeOpenedFailsTheFirstByteAndReadsNotReady) {
  harnessPrinterNotReady(true);
  // Bit 0x08 of the status is clear while the printer is not ready and set once it is.
  EXPECT_EQ(lptStatus(0) & 0x08, 0);
  prnPutChar('a');
  EXPECT_EQ(prnError, prnErrorFailed);
  EXPECT_EQ(prnNotReady, 1);
  // Finishing reports the failure and also ends the failed job, which is why the 'b' below can
  // open the printer afresh.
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

// The block entry does what prnPutChar does byte by byte, in every state of the channel: the
// silence, the tested route, the Serial route, a buffer that fills, a write that fails inside the
// run (taken up to and with the failing byte), an error left from before; a short run and one
// longer than the buffer.
TEST_F(ChannelTest, BlockEntryIsTheSameAsByteByByte) {
  struct Case {
    const char* name;
    uint8_t silenced, tested, serial, errorBefore;
    long failAt;  // -1: no failure
  };
  const Case cases[] = {
      {"parallel", 0, 0, 0, 0, -1},
      {"parallel, error before", 0, 0, 0, 1, -1},
      {"fails inside the run", 0, 0, 0, 0, 5000},
      {"fails at the first byte", 0, 0, 0, 0, 0},
      {"silenced", 1, 0, 0, 1, -1},
      {"tested", 0, 1, 0, 0, -1},
      {"serial, loses bytes", 0, 0, 1, 0, 5000},
  };
  std::string longRun;
  // The run crosses the buffer's end several times and stops 77 bytes into a further stretch. The
  // letters repeat from A to W, so a lost or doubled byte shifts the ones after it.
  for (uint32_t i = 0; i < 3 * kPrnBufferBytes + 77; ++i) longRun += static_cast<char>('A' + i % 23);
  struct Outcome {
    std::string bytes;
    uint32_t taken;
    uint8_t last, error, notReady;
    // The defaulted comparison covers all five members, so a wrong flag or count fails the case
    // just as wrong bytes do.
    bool operator==(const Outcome&) const = default;
  };
  for (const std::string& run : {std::string("short run"), longRun})
    for (const Case& c : cases) {
      // Index 0 holds the byte-by-byte result, which is the reference, and index 1 the result of
      // prnPutBlock.
      Outcome got[2];
      for (int block = 0; block < 2; ++block) {
        fresh();
        settings.printerSerial = c.serial;
        prnPutChar('<');  // a job already open, its buffer partly filled
        if (c.failAt >= 0) harnessPrinterFailAtByte(c.failAt);
        // These states are set only after the '<', because a character that is sent clears the
        // error and a silenced one would not enter the job.
        prnError = c.errorBefore ? prnErrorFailed : prnErrorNone;
        suppressOutput = c.silenced;
        prnStatusTested = c.tested;
        const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
        const auto size = static_cast<uint32_t>(run.size());
        uint32_t taken = 0;
        if (block) {
          taken = prnPutBlock(bytes, size);
        } else {
          // The count goes up before the error is tested, so the failing byte counts as taken. A
          // silenced run must not stop here: the "silenced" case starts with an error that
          // silenced characters leave standing, and it would break off after one byte.
          while (taken < size) {
            prnPutChar(bytes[taken++]);
            if (prnError != 0 && !c.silenced) break;
          }
        }
        prnStatusTested = 0;
        got[block] = Outcome{harnessPrinterBytes(), taken, prnLastChar, prnError, prnNotReady};
      }
      EXPECT_TRUE(got[1] == got[0]) << c.name << ", a run of " << run.size() << ": taken " << got[1].taken
                                    << " against " << got[0].taken << ", error " << int(got[1].error)
                                    << " against " << int(got[0].error);
    }
}

TEST_F(ChannelTest, OneJobFromTheFirstByteToItsEnd) {
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterJobsEnded(), 0);  // nothing was sent: no job
  put("page");
  EXPECT_TRUE(prnFinishJob());
  put("next");
  EXPECT_TRUE(prnFinishJob());
  EXPECT_EQ(harnessPrinterJobsEnded(), 2);
  // The harness gathers the bytes of both jobs in one string; only the count of ended jobs tells
  // them apart.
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
