// What the CUPS plain-text route hands over: code page 437 as UTF-8, layout bytes unchanged.
#include <gtest/gtest.h>

#include <string>

#include "platform/printer_capture.h"

namespace {

std::string utf8(const std::string& in) {
  uint8_t out[64];
  const size_t n = printerTextToUtf8(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out);
  return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(PrinterText, BoxCharactersAndLettersBecomeUtf8AndLayoutBytesStay) {
  EXPECT_EQ(utf8("\xDA\xC4\xBF"), "\u250C\u2500\u2510");
  EXPECT_EQ(utf8("caf\x82\r\n\f\tA"), "caf\u00E9\r\n\f\tA");
  EXPECT_EQ(utf8("\xE1\xFF"), "\u00DF\u00A0");  // 0xFF is the no-break space
}

}  // namespace
