// The preview's page count of a file against the pages the route prints when the print engine
// prints the same file, over every setting the layout reads (mode, filter, header, line numbers,
// page length, lines to skip, box characters, the file's charset, the print width of an 80-column
// printer or of a rendered page in Pica and Compress) and slices of any size: the two must
// agree. On an 80-column printer the pages are the engine's; a route that lays out its own
// sheets (a rendered page) makes its sheets of the whole printed stream, the header's lines
// included. In modes 1-3 every page then ends with exactly one form feed on paper, so the printed
// stream holds as many form feeds as the engine's count says.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "browser/listing.h"
#include "console/run_state.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/print_menu.h"
#include "print/printer_channel.h"
#include "scratch_dir.h"
#include "settings/settings_record.h"

namespace {

constexpr size_t kSetupBytes = 20;
std::string base;

void applySettings(const uint8_t* s) {
  settings = builtInSettings;
  settings.printMode = static_cast<uint8_t>(s[0] % 4);
  settings.filterControls = s[1] & 1;
  settings.headerOff = (s[1] >> 1) & 1;
  settings.lineNumbers = (s[1] >> 2) & 1;
  settings.compressOn = (s[0] >> 2) & 1;
  settings.picaOn = settings.compressOn ^ 1;
  settings.userBoxOn = (s[1] >> 3) & 1;
  settings.pageLength = static_cast<uint16_t>(s[2] % 90);
  settings.skipLines = static_cast<uint16_t>(s[3] % 12);
  memcpy(settings.userBoxChars, s + 4, sizeof settings.userBoxChars);
}

// The file printed through the engine in slices whose sizes come from the setup: the pages laid
// out, the stream after the header, and the whole stream.
uint16_t printed(const uint8_t* s, std::string* stream, std::string* whole) {
  const uint8_t skips = skipsOn;  // the count's SKIPS: on a route that lays out its sheets it decides the page ends
  resetPrintEngine();
  skipsOn = skips;
  today = DateSnapshot{1991, 6, 17, 1};
  nowTime = TimeSnapshot{14, 30, 0};
  if (settings.headerOff == 0) printHeader("T.TXT");
  const size_t headerBytes = harnessPrinterBytes().size();
  startFile(printState, layoutFromSettings());
  uint16_t h = 0;
  if (dosOpen("T.TXT", 0, &h) != dosOk) abort();
  static uint8_t block[kFileBufferBytes];
  size_t k = 0;
  for (;;) {
    uint16_t got = 0;
    if (dosRead(h, block, sizeof block, &got) != dosOk) abort();
    if (got == 0) break;
    formatFileBlock(printState, h, block, got);
    for (uint32_t i = 0; i < got;) {
      const uint32_t want = 1 + (s[16 + k++ % 4] * 7u) % 600u;
      const uint32_t n = std::min<uint32_t>(want, got - i);
      const uint32_t took = formatBytes(printState, block + i, n);
      if (took != n || prnError != 0) abort();
      i += took;
    }
  }
  dosClose(h);
  endFile(printState);
  *whole = harnessPrinterBytes();
  *stream = whole->substr(headerBytes);
  prnEndJob();
  return pagesLaidOut(printState);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetupBytes || size > kSetupBytes + 4096) return 0;
  if (base.empty()) base = fuzzscratch::scratchDirectory("preview");
  const std::string root = base + "/drive";
  mkdir(root.c_str(), 0755);
  {
    std::ofstream out(root + "/T.TXT", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + kSetupBytes), static_cast<std::streamsize>(size - kSetupBytes));
  }
  static const char* const charsets[] = {"auto", "utf-8", "cp437", "auto"};
  setenv("QUILCHARSET", charsets[(data[1] >> 4) & 3], 1);
  harnessReset();
  platformStart(PlatformMode::headless);
  harnessMapDrive('C', root);
  harnessSelectStart('C', "\\");
  harnessPrinterPageWidth((data[1] >> 7) & 1);  // the lines of a PDF route's page, or 80 columns
  applySettings(data);
  skipsOn = (data[1] >> 6) & 1;  // SKIPS changes no page, only whether its form feed goes out
  pageRangeMode = 0;
  const uint8_t mode = settings.printMode;
  settings.printMode = static_cast<uint8_t>((mode + 1) % 4);  // the count takes its mode, not the setting's
  const uint16_t counted = countPagesOf("T.TXT", mode);
  if (settings.printMode != (mode + 1) % 4) abort();
  settings.printMode = mode;
  std::string stream, whole;
  const uint16_t pages = printed(data, &stream, &whole);
  // The count takes the header as its six line ends: a user box character that is a control code
  // (the header's frame is drawn with them) moves the paper otherwise, and is left out here.
  bool controlBox = false;
  for (uint8_t c : settings.userBoxChars) controlBox = controlBox || c < 0x20 || c == 0x7F;
  const bool headerAsCounted = settings.headerOff != 0 || settings.userBoxOn == 0 || !controlBox;
  uint16_t sheets = pages;
  if (prnRouteLaysOutSheets()) {
    PrnSheetCount route(pageFormOfSettings());
    route.write(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), false);
    sheets = static_cast<uint16_t>(std::min(route.finish(), 0xFFFF));
  }
  if (headerAsCounted && counted != sheets) abort();
  // Modes 1-3 with SKIPS on: one form feed for each page, unless a user box character is itself one.
  bool boxFeeds = false;
  for (uint8_t c : settings.userBoxChars) boxFeeds = boxFeeds || c == 0x0C;
  if (mode != 0 && skipsOn && !(settings.userBoxOn && boxFeeds)) {
    if (static_cast<size_t>(std::count(stream.begin(), stream.end(), '\f')) != pages) abort();
  }
  platformEnd();
  return 0;
}
