// A fresh print engine for every test: headless harness with the printer captured, default
// settings, formatter and channel counters at their start values, fixed date and time snapshots.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "browser/listing.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"
#include "print/printer_errors.h"
#include "settings/settings_record.h"

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessReset();
    platformStart(PlatformMode::headless);
    resetSettings();
    resetConsole();
    resetBrowser();
    resetPrintEngine();
    setWindow(0, 0, 24, 79);
    moveTo(0, 0);
    today = DateSnapshot{1991, 6, 17, 1};
    nowTime = TimeSnapshot{14, 30, 0};
  }
  void TearDown() override {
    prnEndJob();
    platformEnd();
  }
  // A fresh start inside one test (for table-driven cases).
  void fresh() {
    TearDown();
    SetUp();
  }

  // One file through the engine as the print job drives it: the header when it is on (with the
  // given stamp), startFile, every byte, endFile. Returns what the printer received.
  static std::string printFile(const std::string& text, const char* name = "TEST.TXT") {
    if (settings.headerOff == 0) printHeaderWith(name, stamp(), "File Date:");
    startFile(printState, layoutFromSettings());
    for (unsigned char b : text)
      if (!formatByte(printState, b)) return harnessPrinterBytes();
    endFile(printState);
    return harnessPrinterBytes();
  }
  // 3 March 1991, 9:05.
  static FileStamp stamp() { return FileStamp{1991, 3, 3, 9, 5, 1}; }

  // Expected streams.
  static std::string num(int n) {  // a line number as the formatter sends it
    char buf[8];
    snprintf(buf, sizeof buf, "%5d", n);
    return std::string("\r") + buf + " ";
  }
  static std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }
  static std::string lines(int from, int to) {  // "L<from>\r\n" ... "L<to>\r\n"
    std::string s;
    for (int i = from; i <= to; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
  }
  // The six header lines for TEST.TXT printed 17 June 1991 14:30, stamped 3 March 1991 9:05.
  static std::string header(const std::string& name = "TEST.TXT") {
    const std::string h(1, '\xC4');
    auto hs = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += h;
      return s;
    };
    std::string s;
    s += "\xDA" + hs(15) + "\xC2" + hs(60) + "\xBF\r\n";
    s += "\xB3 Filename:     \xB3 " + name + rep(' ', 59 - static_cast<int>(name.size())) + "\xB3\r\n";
    s += "\xC3" + hs(15) + "\xC5" + hs(25) + "\xC2" + hs(10) + "\xC2" + hs(23) + "\xB4\r\n";
    s += "\xB3 Current date: \xB3 June 17 1991   2:30 PM  \xB3" "File Date:\xB3 Mar.  3 1991   9:05 AM\xB3\r\n";
    s += "\xC0" + hs(15) + "\xC1" + hs(25) + "\xC1" + hs(10) + "\xC1" + hs(23) + "\xD9\r\n";
    s += "\r\n";
    return s;
  }
};
