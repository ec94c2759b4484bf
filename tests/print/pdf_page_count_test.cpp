// Lines wider than 80 columns through pdf:PATH: the sheets of the PDF, the pages the formatter
// counts and the Print menu's count are the same number, and each sheet holds the lines a
// printer of the page's width puts on it (136 columns in Compress, 147 with line numbers; 80 and
// 86 in Pica).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/dos_files.h"
#include "print/page_header.h"
#include "print/print_menu.h"
#include "print_fixture.h"

namespace {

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

using Sheet = std::vector<std::string>;

// The text of each sheet, its lines without the blanks around them, empty lines left out.
std::vector<Sheet> sheetsOf(const std::string& pdf) {
  const std::string all = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  std::vector<Sheet> sheets;
  size_t from = 0;
  for (size_t ff = all.find('\f'); ff != std::string::npos; from = ff + 1, ff = all.find('\f', from)) {
    Sheet s;
    std::istringstream lines(all.substr(from, ff - from));
    for (std::string l; std::getline(lines, l);) {
      const size_t a = l.find_first_not_of(' ');
      if (a != std::string::npos) s.push_back(l.substr(a, l.find_last_not_of(' ') + 1 - a));
    }
    sheets.push_back(s);
  }
  return sheets;
}

// The sheets a printer `columns` wide makes of the file's lines (each with its number when
// numbered), `perPage` printed lines a sheet.
std::vector<Sheet> printerSheets(const std::vector<std::string>& lines, bool numbers, size_t columns, size_t perPage) {
  std::vector<Sheet> sheets(1);
  auto add = [&](const std::string& l) {
    if (sheets.back().size() == perPage) sheets.emplace_back();
    const size_t a = l.find_first_not_of(' ');
    sheets.back().push_back(l.substr(a, l.find_last_not_of(' ') + 1 - a));
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%5zu ", i + 1);
    const std::string printed = (numbers ? std::string(number) : "") + lines[i];
    for (size_t at = 0; at < printed.size(); at += columns) add(printed.substr(at, columns));
  }
  return sheets;
}

class PdfPageCount : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    if (std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
      GTEST_SKIP() << "poppler-utils missing (apt-get install poppler-utils)";
    root = harnessMapTempDrive('C');
    harnessPrinterCapture(false);
  }
  void TearDown() override {
    unsetenv("QUILPRN");
    unsetenv("QUILPAPER");
    PrintTest::TearDown();
  }
  // T.TXT through the engine as the print job drives it, to pdf:PATH; the pages laid out.
  uint16_t print(const std::string& pdf) {
    setenv("QUILPRN", ("pdf:" + pdf).c_str(), 1);
    setenv("QUILPAPER", "a4", 1);
    resetPrintEngine();
    sendSetupCodes();
    if (settings.headerOff == 0) printHeader("T.TXT");
    startFile(printState, layoutFromSettings());
    uint16_t h = 0;
    EXPECT_EQ(dosOpen("C:\\T.TXT", 0, &h), dosOk);
    static uint8_t block[22800];
    for (;;) {
      uint16_t got = 0;
      EXPECT_EQ(dosRead(h, block, sizeof block, &got), dosOk);
      if (got == 0) break;
      formatFileBlock(printState, h, block, got);
      EXPECT_EQ(formatBytes(printState, block, got), got);
    }
    dosClose(h);
    endFile(printState);
    sendEndCode();
    const uint16_t pages = pagesLaidOut(printState);
    EXPECT_EQ(prnEndJob(), 0);
    return pages;
  }
  std::string root;
};

TEST_F(PdfPageCount, LinesWiderThan80ColumnsFallOnTheSheetsTheFormatterAndThePreviewCount) {
  // 100 lines of 100 columns, and a few of 137 (past the Compress line, within it numbered).
  std::vector<std::string> lines;
  std::string file;
  for (int i = 1; i <= 100; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "L%03d ", i);
    std::string l = head + std::string(i % 25 == 0 ? 132 : 95, static_cast<char>('a' + i % 26));
    lines.push_back(l);
    file += l + "\r\n";
  }
  const int fd = ::open((root + "/T.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ::close(fd);
  const struct {
    uint8_t mode;
    bool numbers;
    bool compress;
    size_t columns;
    size_t perPage;
  } cases[] = {
      {0, false, true, 136, 66}, {1, false, true, 136, 60}, {0, true, true, 147, 66}, {1, true, true, 147, 60},
      {0, false, false, 80, 66}, {1, false, false, 80, 60}, {1, true, false, 86, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + (c.numbers ? " numbers" : "") +
                 (c.compress ? " Compress" : " Pica"));
    settings.printMode = c.mode;
    settings.headerOff = 1;
    settings.lineNumbers = c.numbers ? 1 : 0;
    settings.compressOn = c.compress ? 1 : 0;
    settings.picaOn = c.compress ? 0 : 1;
    const std::string pdf = root + "/out.pdf";
    ::unlink(pdf.c_str());
    const uint16_t pages = print(pdf);
    const std::vector<Sheet> want = printerSheets(lines, c.numbers, c.columns, c.perPage);
    const std::vector<Sheet> got = sheetsOf(pdf);
    EXPECT_EQ(std::atoi(run("pdfinfo '" + pdf + "' | awk '/^Pages:/{print $2}'").c_str()), static_cast<int>(want.size()));
    EXPECT_EQ(pages, want.size());
    setenv("QUILPRN", ("pdf:" + pdf).c_str(), 1);
    EXPECT_EQ(countPagesOf("T.TXT", c.mode), want.size());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "sheet " << i + 1;
  }
}


int sheetsOfPdf(const std::string& pdf) {
  return std::atoi(run("pdfinfo '" + pdf + "' 2>/dev/null | awk '/^Pages:/{print $2}'").c_str());
}

// The preview counts the sheets the route's printer makes, not the lines the formatter takes a
// printer to have: control bytes that a rendered page does not draw take no column there (an Esc
// before the line end in mode 0, or with the filter off), a tab moves to the next stop, and a
// page the formatter does not end (mode 0, or a page length past the sheet's) runs over by the
// page's own lines. Every mode, filter, header, line-number and page-length setting.
TEST_F(PdfPageCount, ThePreviewCountsTheSheetsOfThePdf) {
  std::string esc, tabs, feeds;
  for (int i = 0; i < 100; ++i) esc += std::string(79, 'a') + "\x1b\r\n";
  for (int i = 0; i < 90; ++i) tabs += "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\r\n";
  for (int i = 1; i <= 130; ++i) feeds += "line" + std::string(i % 40 == 0 ? "\f" : "") + "\r\n";
  const struct {
    const char* name;
    const std::string& text;
  } files[] = {{"79 letters, Esc, CR LF", esc}, {"tabs", tabs}, {"form feeds", feeds}};
  const struct {
    uint16_t length;
    uint16_t skip;
  } forms[] = {{66, 6}, {40, 3}, {9, 9}};
  const std::string pdf = root + "/out.pdf";
  for (const auto& f : files) {
    const int fd = ::open((root + "/T.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, f.text.data(), f.text.size()), static_cast<ssize_t>(f.text.size()));
    ::close(fd);
    for (const auto& form : forms)
      for (uint8_t mode = 0; mode <= 3; ++mode)
        for (int bits = 0; bits < 8; ++bits) {
          settings.printMode = mode;
          settings.filterControls = bits & 1;
          settings.headerOff = (bits >> 1) & 1;
          settings.lineNumbers = (bits >> 2) & 1;
          settings.pageLength = form.length;
          settings.skipLines = form.skip;
          SCOPED_TRACE(std::string(f.name) + ", mode " + std::to_string(mode) + (settings.filterControls ? "" : ", filter off") +
                       (settings.headerOff ? ", no header" : "") + (settings.lineNumbers ? ", numbers" : "") +
                       ", length " + std::to_string(form.length));
          ::unlink(pdf.c_str());
          print(pdf);
          const int sheets = sheetsOfPdf(pdf);
          setenv("QUILPRN", ("pdf:" + pdf).c_str(), 1);
          EXPECT_EQ(countPagesOf("T.TXT", mode), sheets);
        }
  }
}

}  // namespace
