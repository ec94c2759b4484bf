// The preview's count on the plain-text route: the sheets the print server's text filter makes of
// the job (with the layout options worked out from the queue's paper, Letter and A4) are the
// count the Print menu shows, for files whose bytes the formatter and the printer see differently
// (an Esc before the line end, tabs, form feeds, lines of 80 columns).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos_files.h"
#include "print/page_header.h"
#include "print/print_menu.h"
#include "print_fixture.h"
#include "support/cups_server.h"

namespace {

// Collects the command's standard output. A command that cannot be started gives an empty string,
// and the exit status is dropped, so callers must judge by the text alone.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class TextQueueCount : public PrintTest {
 protected:
  // Each skip or failed assertion returns from here at once, so the server is started only when
  // both tool checks pass. TearDown runs even then.
  void SetUp() override {
    PrintTest::SetUp();
    if (std::system("command -v pdfinfo >/dev/null") != 0) GTEST_SKIP() << "poppler-utils missing (apt-get install poppler-utils)";
    const std::string why = CupsServer::missingPdf();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups.start()) << cups.failure();
    ASSERT_TRUE(cups.addPdfQueues()) << cups.failure();
    root = harnessMapTempDrive('C');
    harnessPrinterCapture(false);
  }
  void TearDown() override {
    unsetenv("QUILPRN");
    PrintTest::TearDown();
  }
  // T.TXT through the engine as the print job drives it.
  void print() {
    resetPrintEngine();
    sendSetupCodes();
    if (settings.headerOff == 0) printHeader("T.TXT");
    startFile(printState, layoutFromSettings());
    uint16_t h = 0;
    ASSERT_EQ(dosOpen("C:\\T.TXT", 0, &h), dosOk);
    static uint8_t block[22800];
    // The file goes through in blocks of up to 22800 bytes, and a read of zero bytes marks its
    // end. Each block passes formatFileBlock before formatBytes, which must report every byte
    // taken, or the sheet count would rest on part of the text.
    for (;;) {
      uint16_t got = 0;
      ASSERT_EQ(dosRead(h, block, sizeof block, &got), dosOk);
      if (got == 0) break;
      formatFileBlock(printState, h, block, got);
      ASSERT_EQ(formatBytes(printState, block, got), got);
    }
    dosClose(h);
    endFile(printState);
    sendEndCode();
    ASSERT_EQ(prnEndJob(), 0);
  }
  // Puts the text on the host side of drive C, where print() opens it as C:\T.TXT. The raw write
  // keeps CR LF and control bytes exact, and O_TRUNC clears the previous case's text.
  void writeFile(const std::string& text) {
    const int fd = ::open((root + "/T.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  CupsServer cups;
  std::string root;
};

TEST_F(TextQueueCount, ThePreviewCountsTheSheetsOfThePlainTextQueue) {
  std::string esc, tabs, feeds, wide;
  for (int i = 0; i < 100; ++i) esc += std::string(79, 'a') + "\x1b\r\n";
  for (int i = 0; i < 90; ++i) tabs += "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\r\n";
  for (int i = 1; i <= 130; ++i) feeds += "line" + std::string(i % 40 == 0 ? "\f" : "") + "\r\n";
  for (int i = 0; i < 100; ++i) wide += std::string(80, 'w') + "\r\n";
  const struct {
    const char* name;
    const std::string& text;
  } files[] = {{"79 letters, Esc, CR LF", esc}, {"tabs", tabs}, {"form feeds", feeds}, {"80 columns", wide}};
  const char* const queues[] = {"pdfletter", "pdfa4"};
  int n = 0;
  for (const auto& f : files) {
    writeFile(f.text);
    for (uint8_t mode = 0; mode <= 3; ++mode) {
      // k numbers the 16 runs from 0 and picks the options. For k = 6 (tabs, mode 2) the queue is
      // pdfletter, the filter is on (6 / 2 = 3, odd), the header is off (6 / 4 = 1) and lines are
      // numbered. With four modes per file, queue and filter follow the mode, while the header
      // changes from file to file.
      const int k = n++;
      const char* queue = queues[k % 2];
      settings.printMode = mode;
      settings.filterControls = (k / 2) % 2;
      settings.headerOff = (k / 4) % 2;
      settings.lineNumbers = mode == 2 ? 1 : 0;
      SCOPED_TRACE(std::string(f.name) + ", mode " + std::to_string(mode) +
                   (settings.filterControls ? "" : ", filter off") + (settings.headerOff ? ", no header" : "") +
                   (settings.lineNumbers ? ", numbers" : "") + " on " + queue);
      setenv("QUILPRN", (std::string("cups-text:") + queue).c_str(), 1);
      print();
      std::string pdf;
      ASSERT_TRUE(cups.nextPdf(queue, &pdf, 30000)) << cups.log().substr(0, 4000);
      const std::string path = root + "/sheets.pdf";
      FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(pdf.data(), 1, pdf.size(), out);
      std::fclose(out);
      // Takes the second field of pdfinfo's "Pages:" line. If pdfinfo fails, the text is empty and
      // atoi gives 0.
      const int sheets = std::atoi(run("pdfinfo '" + path + "' 2>/dev/null | awk '/^Pages:/{print $2}'").c_str());
      EXPECT_EQ(countPagesOf("T.TXT", mode), sheets);
    }
  }
}

}  // namespace
