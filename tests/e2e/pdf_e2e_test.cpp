// The pages on paper: qmcl prints through the PDF routes (a print server's queue that renders
// documents, as an office printer's does, and pdf:PATH) and through the plain-text route with its
// layout options, and the sheets are read back with poppler's tools: each page the program lays
// out is one sheet of the queue's paper, with the page's text on it. What the program lays out is
// read from the same job on the file route, as a line printer would print it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings_record.h"
#include "support/cups_server.h"
#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

void removeTree(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

bool havePoppler() { return std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") == 0; }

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

std::string cp437ToUtf8(const std::string& in) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

using Page = std::vector<std::string>;

// A page's text as compared: its lines' words, one blank between them (pdftotext places the
// words of a line by their position, and gives back neither the blank lines nor the runs of
// blanks exactly).
Page normalized(const Page& page) {
  Page lines;
  for (const std::string& l : page) {
    std::istringstream words(l);
    std::string line, w;
    while (words >> w) line += (line.empty() ? "" : " ") + w;
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The sheets a line printer makes of the program's byte stream: a form feed, or a line feed past
// the page's last line, ends a sheet (a form feed right after a page that ran full ejects nothing
// more); a line holds `columns` characters and goes on on the next; other control codes print
// nothing.
std::vector<Page> printerSheets(const std::string& cp437, int lines, int columns) {
  const std::string text = cp437ToUtf8(cp437);
  std::vector<Page> sheets;
  Page page(1);
  int column = 0;
  bool begun = false, full = false;
  auto endSheet = [&]() {
    sheets.push_back(normalized(page));
    page.assign(1, "");
    column = 0;
    begun = false;
  };
  auto lineFeed = [&]() {
    begun = true;
    page.emplace_back();
    column = 0;
    if (static_cast<int>(page.size()) > lines) {
      page.pop_back();
      endSheet();
      full = true;
    }
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const std::string ch = text.substr(i, len);
    i += len;
    if (b == '\n') {
      lineFeed();
    } else if (b == '\r') {
      column = 0;
    } else if (b == '\f') {
      if (begun || !full) endSheet();
      full = false;
    } else if (b >= 0x20 && b != 0x7F) {
      if (column >= columns) lineFeed();
      begun = true;
      full = false;
      std::string& l = page.back();
      // Cells before the column are blanks (a return goes back over what stands).
      size_t at = 0;
      int cell = 0;
      while (cell < column && at < l.size()) {
        const unsigned char c = static_cast<unsigned char>(l[at]);
        at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++cell;
      }
      while (cell < column) {
        l += ' ';
        ++cell;
        at = l.size();
      }
      if (at < l.size()) {
        const unsigned char c = static_cast<unsigned char>(l[at]);
        const size_t old = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (ch != " ") l.replace(at, old, ch);
      } else {
        l += ch;
      }
      ++column;
    }
  }
  if (begun) endSheet();
  return sheets;
}

// The text of each sheet of a PDF, by pdftotext -layout.
std::vector<Page> pdfSheets(const std::string& path) {
  const std::string all = run("pdftotext -layout '" + path + "' - 2>/dev/null");
  std::vector<Page> sheets;
  // Every page's text ends with a form feed.
  size_t from = 0;
  for (size_t ff = all.find('\f'); ff != std::string::npos; from = ff + 1, ff = all.find('\f', from)) {
    Page p;
    std::istringstream lines(all.substr(from, ff - from));
    for (std::string l; std::getline(lines, l);) p.push_back(l);
    sheets.push_back(normalized(p));
  }
  return sheets;
}

int pdfPages(const std::string& path) {
  return std::atoi(run("pdfinfo '" + path + "' 2>/dev/null | awk '/^Pages:/{print $2}'").c_str());
}

std::string pdfSize(const std::string& path) {
  return run("pdfinfo '" + path + "' 2>/dev/null | awk -F: '/^Page size/{print $2}' | awk '{printf \"%dx%d\", $1+0.5, $3+0.5}'");
}

struct Layout {
  int mode;
  bool header;
  bool numbers;
  bool compress;
};

std::string describe(const Layout& l) {
  return "mode " + std::to_string(l.mode) + (l.header ? " header" : " no header") +
         (l.numbers ? " numbers" : "") + (l.compress ? " Compress" : " Pica");
}

void storeSettings(const std::string& dir, const Layout& l) {
  SettingsRecord r = builtInSettings;
  r.printMode = static_cast<uint8_t>(l.mode);
  r.headerOff = l.header ? 0 : 1;
  r.lineNumbers = l.numbers ? 1 : 0;
  r.compressOn = l.compress ? 1 : 0;
  r.picaOn = l.compress ? 0 : 1;
  writeFile(dir + "/quil58.dat", std::string(reinterpret_cast<const char*>(&r), sizeof r));
}

// qmcl without a terminal in `dir`, printing `name`; its exit status. What it writes to standard
// error goes to `err`, or is a failure of the test.
int runQmcl(const std::string& dir, const std::vector<std::string>& env, const std::string& name,
            const std::string& before = "", std::string* err = nullptr) {
  std::string command = "cd '" + dir + "' && " + before + " env";
  for (const std::string& e : env) command += " '" + e + "'";
  command += " '" QM_BINARY_DIR "/qmcl' '" + name + "' < /dev/null > /dev/null 2> .qmcl-err";
  const int raw = std::system(command.c_str());
  const std::string said = readFile(dir + "/.qmcl-err");
  if (err) *err = said;
  else if (!said.empty()) ADD_FAILURE() << "qmcl: " << said;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A report: numbered lines of several lengths, a box in code page 437, a line of 79 letters, one
// of 80 and one of 100 (which the printer wraps in Pica), blank lines between sections. For
// Compress the 80 and the 100 letters are 79: the formatter counts a line end past 80 columns
// on the file route of the reference and past 136 on the PDF's, so only lines within 80 fall
// alike on both (pdf_page_count_test holds Compress's wider lines against the sheets).
std::string report(bool compress = false) {
  std::string s;
  for (int i = 1; i <= 150; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %03d", i);
    s += line;
    if (i % 7 == 0) s += " of the report, with some more words on it";
    if (i == 20) s += "\r\n\xC9\xCD\xCD\xCD\xCD\xBB\r\n\xBA box \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xBC";
    if (i == 40) s += "\r\n" + std::string(79, 'x');
    if (i == 41) s += "\r\n" + std::string(compress ? 79 : 80, 'y');
    if (i == 42) s += "\r\n" + std::string(compress ? 79 : 100, 'z');
    if (i % 30 == 0) s += "\r\n\r\n";
    s += "\r\n";
  }
  return s;
}

class PdfPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing (apt-get install poppler-utils)";
    dir = makeTempDir("pdf");
    ASSERT_FALSE(dir.empty());
    writeFile(dir + "/REPORT.TXT", report());
  }
  void TearDown() override {
    if (!std::getenv("QM_PDF_KEEP")) removeTree(dir);
  }

  // The sheets the program's page makes on a line printer: the same job on the file route.
  std::vector<Page> reference(const Layout& l) {
    writeFile(dir + "/REPORT.TXT", report(l.compress));
    storeSettings(dir, l);
    ::unlink((dir + "/REF.PRN").c_str());
    EXPECT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=" + dir + "/REF.PRN"}, "REPORT.TXT"), 0);
    // The line of the printer: 8 inches at 10 characters an inch (8.6 with line numbers), as
    // many at 17.1 as fit in Compress.
    const int columns = l.numbers ? 86 : 80;
    return printerSheets(readFile(dir + "/REF.PRN"), 66, l.compress ? columns * 171 / 100 : columns);
  }

  std::string dir;
};

// qmcl numbers no lines: its layouts are the modes, the header and the pitch.
std::vector<Layout> everyLayout() {
  std::vector<Layout> all;
  for (int mode = 0; mode <= 3; ++mode)
    for (bool header : {true, false})
      for (bool compress : {false, true}) all.push_back({mode, header, false, compress});
  return all;
}

void expectSameSheets(const std::vector<Page>& want, const std::vector<Page>& got) {
  ASSERT_EQ(got.size(), want.size()) << "sheets";
  for (size_t i = 0; i < want.size(); ++i) {
    // The first line that differs, and its neighbours.
    size_t at = 0;
    while (at < want[i].size() && at < got[i].size() && want[i][at] == got[i][at]) ++at;
    if (at == want[i].size() && at == got[i].size()) continue;
    std::string context;
    for (size_t k = at > 1 ? at - 2 : 0; k < at + 3; ++k)
      context += "\n  want: " + (k < want[i].size() ? want[i][k] : "<none>") + "\n  got:  " +
                 (k < got[i].size() ? got[i][k] : "<none>");
    ADD_FAILURE() << "sheet " << i + 1 << ", line " << at + 1 << " of " << want[i].size() << context;
  }
}

TEST_F(PdfPages, APdfFileHoldsOneSheetForEachPageWithItsText) {
  // The paper of the file: QUILPAPER, in any case.
  const struct {
    const char* paper;
    const char* size;
  } papers[] = {{"a4", "595x842"}, {"Letter", "612x792"}, {"LEGAL", "612x1008"}};
  int n = 0;
  for (const Layout& l : everyLayout()) {
    SCOPED_TRACE(describe(l));
    const std::vector<Page> want = reference(l);
    const auto& paper = papers[n++ % 3];
    SCOPED_TRACE(paper.paper);
    const std::string out = dir + "/out.pdf";
    ::unlink(out.c_str());
    ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, std::string("QUILPAPER=") + paper.paper},
                      "REPORT.TXT"),
              0);
    EXPECT_EQ(pdfSize(out), paper.size);
    EXPECT_EQ(pdfPages(out), static_cast<int>(want.size()));
    expectSameSheets(want, pdfSheets(out));
  }
}

TEST_F(PdfPages, TheLocalesPaperIsTakenWithoutQuilpaper) {
  storeSettings(dir, {1, true, false, false});
  const std::string out = dir + "/out.pdf";
  ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, "LC_ALL=", "LC_PAPER=C"}, "REPORT.TXT", "unset QUILPAPER;"), 0);
  EXPECT_EQ(pdfSize(out), "595x842");  // no paper in the locale: A4
  if (run("locale -a 2>/dev/null | grep -ix en_US.utf8").empty()) GTEST_SKIP() << "no en_US.UTF-8 locale here";
  ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, "LC_ALL=", "LC_PAPER=en_US.UTF-8"}, "REPORT.TXT",
                    "unset QUILPAPER;"),
            0);
  EXPECT_EQ(pdfSize(out), "612x792");
}

TEST_F(PdfPages, AFailedWriteLeavesNoFileAndNamesItsReason) {
  storeSettings(dir, {1, true, false, false});
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "a line of a big file to print " + std::to_string(i) + "\r\n";
  writeFile(dir + "/BIG.TXT", big);
  const std::string out = dir + "/out.pdf";
  writeFile(out, "the file before");
  // The file may grow to 64 KB only (a full disk, as the program sees it).
  std::string err;
  EXPECT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out}, "BIG.TXT", "ulimit -f 64; trap '' XFSZ;", &err), 2);
  EXPECT_EQ(err, "qmcl: printer not ready: " + out + ": File too large\n");
  EXPECT_EQ(readFile(out), "the file before");
  EXPECT_EQ(run("ls -A '" + dir + "' | grep -c '^\\.out\\.pdf'"), "0\n") << "a partial file is left";
  // A directory that does not exist: nothing is made, and the reason names it.
  const std::string missing = dir + "/no/such/out.pdf";
  EXPECT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + missing}, "REPORT.TXT", "", &err), 2);
  EXPECT_EQ(err, "qmcl: printer not ready: " + missing + ": No such file or directory\n");
  EXPECT_NE(access((dir + "/no").c_str(), F_OK), 0);
  // A paper that does not exist is an error, never a guess.
  ::unlink(out.c_str());
  EXPECT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, "QUILPAPER=tabloid"}, "REPORT.TXT", "", &err), 2);
  EXPECT_EQ(err, "qmcl: printer not ready: " + out + ": QUILPAPER=tabloid names no paper (a4, letter or legal)\n");
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// What PATH is decides how the document reaches it: a file, or the file a link leads to, is
// replaced when the document is whole (the link stays); a FIFO or the pipe behind a link to
// /proc/self/fd/1 (as /dev/stdout is) is written straight through and stays; a directory is
// refused with its reason and left alone.
TEST_F(PdfPages, WhatPathIsDecidesHowTheDocumentReachesIt) {
  storeSettings(dir, {1, true, false, false});
  enum class Reader { none, fifo, pipe };
  const struct {
    const char* what;
    const char* make;    // shell commands that make PATH (named P) in the directory
    Reader reader;       // who gets the document besides the file system
    const char* landed;  // the file the document is in afterwards (empty: the reader's)
    char kind;           // what P is afterwards: f file, l link, p FIFO, d directory
    int status;
  } cases[] = {
      {"a file", "printf before > P", Reader::none, "P", 'f', 0},
      {"a link to a file", "printf before > T; ln -s T P", Reader::none, "T", 'l', 0},
      {"a link to a missing file", "ln -s T P", Reader::none, "T", 'l', 0},
      {"a FIFO with a reader", "mkfifo P", Reader::fifo, "", 'p', 0},
      {"a link to standard output, a pipe", "ln -s /proc/self/fd/1 P", Reader::pipe, "", 'l', 0},
      {"a directory", "mkdir P", Reader::none, "", 'd', 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    run("cd '" + dir + "' && rm -rf P T got.pdf && " + c.make);
    const std::string path = dir + "/P";
    std::string command = "cd '" + dir + "' && env QUILDATA='" + dir + "' QUILPRN='pdf:" + path + "' '" QM_BINARY_DIR
                          "/qmcl' REPORT.TXT < /dev/null 2> .qmcl-err";
    command += c.reader == Reader::pipe ? " | cat > got.pdf" : " > /dev/null";
    int raw = -1;
    std::string got;
    if (c.reader == Reader::fifo) {
      // The reader holds the FIFO open before the document starts, and takes it as it comes.
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      std::atomic<bool> done{false};
      std::thread printer([&] {
        raw = std::system(command.c_str());
        done = true;
      });
      char buf[65536];
      for (;;) {
        const bool ended = done;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        else if (ended) break;
        else usleep(5000);
      }
      printer.join();
      ::close(fd);
      writeFile(dir + "/got.pdf", got);
    } else {
      raw = std::system(command.c_str());
    }
    const std::string err = readFile(dir + "/.qmcl-err");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << err;
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "PATH is gone";
    const char kind = S_ISLNK(st.st_mode) ? 'l' : S_ISFIFO(st.st_mode) ? 'p' : S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : '?';
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(run("ls -A '" + dir + "' | grep -c '^\\.[PT]\\.'"), "0\n") << "a file beside PATH is left";
    if (c.status != 0) {
      EXPECT_EQ(err, "qmcl: printer not ready: " + path + ": Is a directory\n");
      EXPECT_EQ(run("ls -A '" + path + "'"), "");
      continue;
    }
    EXPECT_EQ(err, "");
    const std::string pdf = dir + "/" + (*c.landed ? c.landed : "got.pdf");
    EXPECT_EQ(readFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_GT(pdfPages(pdf), 0);
  }
}

// Each file qmcl prints is a job of its own, and each job would replace the PDF: several files
// to pdf:PATH are refused before anything is printed, never all but the last lost.
TEST_F(PdfPages, SeveralFilesToOnePdfAreRefusedUpFront) {
  storeSettings(dir, {1, true, false, false});
  writeFile(dir + "/OTHER.TXT", "another file\r\n");
  const std::string out = dir + "/two.pdf";
  writeFile(out, "the file before");
  const std::string command = "cd '" + dir + "' && env QUILDATA='" + dir + "' QUILPRN='pdf:" + out + "' '" QM_BINARY_DIR
                              "/qmcl' REPORT.TXT OTHER.TXT < /dev/null > /dev/null 2> .qmcl-err";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
  EXPECT_EQ(readFile(dir + "/.qmcl-err"),
            "qmcl: QUILPRN=pdf:" + out + " holds one file: name one file, or print several as marked files in quillmark\n");
  EXPECT_EQ(readFile(out), "the file before");
  EXPECT_EQ(run("ls -A '" + dir + "' | grep -c '^\\.two\\.pdf'"), "0\n") << "a partial file is left";
}

// A UTF-8 file: every character is drawn, from the main face, from another font that has it, or
// (none has it) as a box; the text comes back from the PDF, wide characters taking two columns.
TEST_F(PdfPages, EveryCharacterOfAUtf8FileIsDrawn) {
  writeFile(dir + "/WORLD.TXT",
            "Gr\xC3\xBC\xC3\x9F" "e \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
            "\xD0\x9A\xD0\xB8\xD0\xB5\xD0\xB2 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 "
            "\xE2\x98\x83 end\r\n"
            "\xE6\xBC\xA2\xE5\xAD\x97|wide\r\n");
  storeSettings(dir, {1, false, false, false});
  const std::string out = dir + "/world.pdf";
  ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, "QUILPAPER=a4"}, "WORLD.TXT"), 0);
  const std::vector<Page> sheets = pdfSheets(out);
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_GE(sheets[0].size(), 2u);
  // The snowman is not in the main face: another font draws it.
  EXPECT_EQ(sheets[0][0], "Gr\xC3\xBC\xC3\x9F" "e \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
                          "\xD0\x9A\xD0\xB8\xD0\xB5\xD0\xB2 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x98\x83 end");
  // Two wide characters take four columns before the bar, whether a font draws them or a box
  // stands for each.
  const std::string layout = run("pdftotext -layout '" + out + "' - 2>/dev/null");
  const std::string chinese = "\xE6\xBC\xA2\xE5\xAD\x97|wide";
  const bool drawn = layout.find(chinese) != std::string::npos;
  const bool boxes = layout.find("|wide") != std::string::npos;
  EXPECT_TRUE(drawn || boxes) << layout;
}

// Without the main font the job fails with a reason that names the package, and nothing is written.
TEST_F(PdfPages, AMissingFontIsAFailureThatNamesThePackage) {
  writeFile(dir + "/fonts.conf", "<?xml version=\"1.0\"?><fontconfig><cachedir>" + dir + "/cache</cachedir></fontconfig>");
  storeSettings(dir, {1, true, false, false});
  const std::string out = dir + "/out.pdf";
  const std::string command = "cd '" + dir + "' && FONTCONFIG_FILE='" + dir + "/fonts.conf' QUILDATA='" + dir +
                              "' QUILPRN=pdf:'" + out + "' '" QM_BINARY_DIR "/qmcl' REPORT.TXT </dev/null >/dev/null 2>'" +
                              dir + "/err'";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
  EXPECT_EQ(readFile(dir + "/err"), "qmcl: printer not ready: " + out +
                                         ": the font DejaVu Sans Mono is not installed (Debian package fonts-dejavu-core)\n");
  EXPECT_NE(access(out.c_str(), F_OK), 0);
  EXPECT_EQ(run("ls -A '" + dir + "' | grep -c '^\\.out\\.pdf'"), "0\n");
}

// Esc during a job on a terminal (qmcl's abort): the document ends with the pages laid out so far,
// a whole PDF of fewer sheets than the file has pages.
TEST_F(PdfPages, EscEndsTheDocumentWithThePagesLaidOut) {
  std::string big;
  for (int i = 0; i < 600000; ++i) big += "line " + std::to_string(i) + " of a long report\r\n";
  writeFile(dir + "/BIG.TXT", big);
  storeSettings(dir, {1, true, false, false});
  const std::string out = dir + "/big.pdf";
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
  o.env = {"QUILDATA=" + dir, "QUILPRN=pdf:" + out};
  o.dir = dir;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Printing...", 10000)) << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForExit(20000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  const int sheets = pdfPages(out);
  EXPECT_GE(sheets, 1);
  EXPECT_LT(sheets, 600000 / 60) << "the job was not stopped";
  const std::vector<Page> text = pdfSheets(out);
  ASSERT_EQ(static_cast<int>(text.size()), sheets);
  ASSERT_FALSE(text[0].empty());
  EXPECT_EQ(text[0].back(), "line 54 of a long report");  // the first page is whole
}

// The faces: draft (Pica, Compress) in the main face; NLQ in the finer, serifed one where it is
// installed, its box characters still from the main face.
TEST_F(PdfPages, NlqDrawsWithAFinerFace) {
  if (std::system("command -v pdffonts >/dev/null") != 0) GTEST_SKIP() << "pdffonts missing (poppler-utils)";
  const bool nimbus = !run("fc-list 'Nimbus Mono PS' family 2>/dev/null").empty();
  const struct {
    bool nlq;
    bool finer;
  } cases[] = {{false, false}, {true, nimbus}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nlq ? "NLQ" : "draft");
    SettingsRecord r = builtInSettings;
    r.picaOn = c.nlq ? 0 : 1;
    r.nlqOn = c.nlq ? 1 : 0;
    writeFile(dir + "/quil58.dat", std::string(reinterpret_cast<const char*>(&r), sizeof r));
    const std::string out = dir + "/face.pdf";
    ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out}, "REPORT.TXT"), 0);
    const std::string fonts = run("pdffonts '" + out + "'");
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;  // the header's box
    EXPECT_EQ(fonts.find("NimbusMonoPS") != std::string::npos, c.finer) << fonts;
  }
}

// A box file in code page 437: double and single frames, a table, the shades and blocks.
std::string boxFile() {
  std::string s = "\xC9" + std::string(30, '\xCD') + "\xBB\r\n";
  s += "\xBA  Quarterly report            \xBA\r\n";
  s += "\xCC" + std::string(14, '\xCD') + "\xCB" + std::string(15, '\xCD') + "\xB9\r\n";
  for (int i = 0; i < 4; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "\xBA item %-8d\xBA %13d \xBA\r\n", i, i * 250);
    s += row;
  }
  s += "\xC8" + std::string(14, '\xCD') + "\xCA" + std::string(15, '\xCD') + "\xBC\r\n\r\n";
  s += "\xDA" + std::string(20, '\xC4') + "\xC2" + std::string(20, '\xC4') + "\xBF\r\n";
  s += "\xB3" + std::string(20, '\xB0') + "\xB3" + std::string(20, '\xB1') + "\xB3\r\n";
  s += "\xB3" + std::string(20, '\xB2') + "\xB3" + std::string(20, '\xDB') + "\xB3\r\n";
  s += "\xC3" + std::string(20, '\xC4') + "\xC5" + std::string(20, '\xC4') + "\xB4\r\n";
  s += "\xB3" + std::string(20, '\xDC') + "\xB3" + std::string(20, '\xDF') + "\xB3\r\n";
  s += "\xC0" + std::string(20, '\xC4') + "\xC1" + std::string(20, '\xC4') + "\xD9\r\n";
  for (int i = 0; i < 5; ++i) s += std::string(130, static_cast<char>('a' + i)) + "\r\n";
  return s;
}

// A greyscale image (PGM, P5) as its size and pixels.
struct Image {
  int width = 0, height = 0;
  std::string pixels;
};
Image readPgm(const std::string& path) {
  Image im;
  const std::string d = readFile(path);
  std::istringstream in(d);
  std::string magic;
  int max = 0;
  in >> magic >> im.width >> im.height >> max;
  in.get();
  if (magic != "P5" || max != 255) return Image{};
  im.pixels = d.substr(static_cast<size_t>(in.tellg()));
  return im;
}

// The page of a box file with its header, in Compress, drawn at 30 dots an inch and held against
// the checked-in picture: the frames join, the shades and blocks fill their cells, 130 columns
// fit. The header's row of dates (the time of printing) is left out of the comparison.
TEST_F(PdfPages, ABoxFileInCompressLooksAsItsPicture) {
  if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "pdftoppm missing (poppler-utils)";
  writeFile(dir + "/BOXES.TXT", boxFile());
  storeSettings(dir, {1, true, false, true});
  const std::string out = dir + "/boxes.pdf";
  ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=pdf:" + out, "QUILPAPER=letter"}, "BOXES.TXT"), 0);
  ASSERT_EQ(std::system(("pdftoppm -gray -r 30 -f 1 -l 1 '" + out + "' '" + dir + "/page'").c_str()), 0);
  const std::string reference = QM_SOURCE_DIR "/tests/e2e/data/box_page_compress.pgm";
  if (std::getenv("QM_UPDATE_PICTURES")) std::system(("cp '" + dir + "/page-1.pgm' '" + reference + "'").c_str());
  const Image got = readPgm(dir + "/page-1.pgm");
  const Image want = readPgm(reference);
  ASSERT_GT(want.width, 0) << reference;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  // The dates' row: the page's fourth line (18 pt margin, the page scaled to the sheet's height).
  const double scale = (792.0 - 36) / (66 * 12), dots = 30.0 / 72;
  const int skipFrom = static_cast<int>((18 + 3 * 12 * scale) * dots) - 1;
  const int skipTo = static_cast<int>((18 + 4 * 12 * scale) * dots) + 1;
  int differ = 0, ink = 0;
  for (int y = 0; y < want.height; ++y) {
    if (y >= skipFrom && y <= skipTo) continue;
    for (int x = 0; x < want.width; ++x) {
      const int a = static_cast<unsigned char>(want.pixels[static_cast<size_t>(y * want.width + x)]);
      const int b = static_cast<unsigned char>(got.pixels[static_cast<size_t>(y * want.width + x)]);
      if (a < 128) ++ink;
      if (std::abs(a - b) > 64) ++differ;
    }
  }
  EXPECT_GT(ink, 1000) << "the picture holds next to nothing";
  EXPECT_LE(differ, 8) << "pixels that differ from " << reference;
}

class PdfQueues : public PdfPages {
 protected:
  void SetUp() override {
    PdfPages::SetUp();
    if (IsSkipped()) return;
    const std::string why = CupsServer::missingPdf();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups.start()) << cups.failure();
    ASSERT_TRUE(cups.addPdfQueues()) << cups.failure();
  }
  std::vector<std::string> env(const std::string& route) {
    std::vector<std::string> e = cups.env();
    e.push_back("QUILDATA=" + dir);
    e.push_back("QUILPRN=" + route);
    return e;
  }
  CupsServer cups;
};

struct Queue {
  const char* name;
  const char* size;
};
constexpr Queue kQueues[] = {{"pdfletter", "612x792"}, {"pdfa4", "595x842"}};

TEST_F(PdfQueues, EachPageIsOneSheetOfTheQueuesPaper) {
  int n = 0;
  for (const Layout& l : everyLayout()) {
    const Queue& q = kQueues[n++ % 2];
    SCOPED_TRACE(describe(l) + " on " + q.name);
    const std::vector<Page> want = reference(l);
    ASSERT_EQ(runQmcl(dir, env(std::string("cups:") + q.name), "REPORT.TXT"), 0);
    std::string pdf;
    ASSERT_TRUE(cups.nextPdf(q.name, &pdf, 30000)) << cups.log().substr(0, 4000);
    writeFile(dir + "/sheets.pdf", pdf);
    EXPECT_EQ(pdfSize(dir + "/sheets.pdf"), q.size);
    EXPECT_EQ(pdfPages(dir + "/sheets.pdf"), static_cast<int>(want.size()));
    expectSameSheets(want, pdfSheets(dir + "/sheets.pdf"));
    std::string title, format;
    ASSERT_TRUE(cups.lastJob(q.name, &title, &format));
    EXPECT_EQ(title, "REPORT.TXT");
  }
}

// The user's saved options for a queue (lpoptions) go with every job, as lp sends them.
TEST_F(PdfQueues, AJobCarriesTheUsersSavedOptions) {
  ASSERT_TRUE(cups.admin("lpoptions -p pdfa4 -o job-priority=77 -o copies=2"));
  storeSettings(dir, {1, true, false, false});
  for (const char* route : {"cups:pdfa4", "cups-text:pdfa4"}) {
    SCOPED_TRACE(route);
    ASSERT_EQ(runQmcl(dir, env(route), "REPORT.TXT"), 0);
    std::string pdf;
    ASSERT_TRUE(cups.nextPdf("pdfa4", &pdf, 30000)) << cups.log().substr(0, 4000);
    EXPECT_EQ(cups.lastJobAttribute("pdfa4", "job-priority"), "77");
    EXPECT_EQ(cups.lastJobAttribute("pdfa4", "copies"), "2");
    EXPECT_EQ(cups.lastJobAttribute("pdfa4", "job-name"), "REPORT.TXT");
  }
}

TEST_F(PdfQueues, ThePlainTextRouteLaysOutTheSamePagesWithItsOptions) {
  int n = 0;
  for (const Layout& l : everyLayout()) {
    if (l.compress) continue;  // the plain-text route has no pitch but the one its options set
    const Queue& q = kQueues[n++ % 2];
    SCOPED_TRACE(describe(l) + " on " + q.name);
    const std::vector<Page> want = reference(l);
    ASSERT_EQ(runQmcl(dir, env(std::string("cups-text:") + q.name), "REPORT.TXT"), 0);
    std::string pdf;
    ASSERT_TRUE(cups.nextPdf(q.name, &pdf, 30000)) << cups.log().substr(0, 4000);
    writeFile(dir + "/sheets.pdf", pdf);
    EXPECT_EQ(pdfSize(dir + "/sheets.pdf"), q.size);
    // (The queue's text filter embeds its font without the characters' names, so pdftotext
    // cannot read its sheets back: the sheets are counted.)
    EXPECT_EQ(pdfPages(dir + "/sheets.pdf"), static_cast<int>(want.size()));
  }
}

// A queue set up the ordinary way (its driver's default paper chosen with lpadmin -o PageSize=...,
// no media among its options) lays the page out on that paper: a page of 79-column lines is one
// sheet on both routes, the PDF's page fills the printable area of the queue's own paper, and the
// plain-text job's pitch and line spacing are worked out from that area. A paper among the user's
// saved options (lpoptions -o media=...) is the paper of the layout instead.
TEST_F(PdfQueues, TheQueuesDefaultPaperSetsTheLayout) {
  // The printable areas of the Generic PDF printer's papers, in points.
  const struct {
    const char* name;
    const char* before;
    double width, height;
    const char* cpi;
    const char* lpi;
  } queues[] = {{"pdfletter", "", 594 - 18, 756 - 36, "10.00", "6.60"},
                {"pdfa4", "", 577 - 18, 806 - 36, "10.31", "6.18"},
                {"pdfletter", "lpoptions -p pdfletter -o media=A4", 577 - 18, 806 - 36, "10.31", "6.18"}};
  std::string wide;
  for (int i = 1; i <= 150; ++i) {
    char head[8];
    std::snprintf(head, sizeof head, "%03d", i);
    wide += head + std::string(76, 'w') + "\r\n";
  }
  writeFile(dir + "/WIDE.TXT", wide);
  storeSettings(dir, {1, true, false, false});
  ASSERT_EQ(runQmcl(dir, {"QUILDATA=" + dir, "QUILPRN=" + dir + "/REF.PRN"}, "WIDE.TXT"), 0);
  const size_t pages = printerSheets(readFile(dir + "/REF.PRN"), 66, 80).size();
  for (const auto& q : queues) {
    if (*q.before) {
      ASSERT_TRUE(cups.admin(q.before));
    }
    for (const char* route : {"cups:", "cups-text:"}) {
      SCOPED_TRACE(route + std::string(q.name));
      ASSERT_EQ(runQmcl(dir, env(route + std::string(q.name)), "WIDE.TXT"), 0);
      std::string pdf;
      ASSERT_TRUE(cups.nextPdf(q.name, &pdf, 30000)) << cups.log().substr(0, 4000);
      writeFile(dir + "/sheets.pdf", pdf);
      EXPECT_EQ(pdfPages(dir + "/sheets.pdf"), static_cast<int>(pages));
      if (std::string(route) == "cups-text:") {
        EXPECT_EQ(cups.lastJobAttribute(q.name, "cpi"), q.cpi);
        EXPECT_EQ(cups.lastJobAttribute(q.name, "lpi"), q.lpi);
        continue;
      }
      // The page (80 columns of 7.2 points, 66 lines of 12) scaled uniformly into the area.
      const double scale = std::min(q.width / 576, q.height / 792);
      const std::string box = run("pdftotext -bbox -f 1 -l 1 '" + dir + "/sheets.pdf' - | grep -m1 '>001w'");
      const size_t from = box.find("xMin=\""), to = box.find("xMax=\"");
      ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << box;
      const double width = std::atof(box.c_str() + to + 6) - std::atof(box.c_str() + from + 6);
      EXPECT_NEAR(width, 79 * 7.2 * scale, 79 * 7.2 * scale * 0.01);
    }
  }
}

// The sheets of the document the print server has taken so far: its spooled bytes, read as they
// are (cairo writes each page's object as the page ends).
int spooledPages(const CupsServer& cups) {
  const std::string text = run("cat '" + cups.dir() + "'/spool/[0-9]* '" + cups.dir() + "'/spool/d*-001 2>/dev/null");
  int pages = 0;
  for (size_t at = text.find("<< /Type /Page %"); at != std::string::npos; at = text.find("<< /Type /Page %", at + 1))
    ++pages;
  return pages;
}

// True once the print server has begun to take a document (its spool file is there).
bool documentBegun(const CupsServer& cups) {
  DIR* d = opendir((cups.dir() + "/spool").c_str());
  if (!d) return false;
  bool begun = false;
  while (dirent* e = readdir(d))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') begun = true;
    else if (e->d_name[0] == 'd') begun = true;
  closedir(d);
  return begun;
}

// Lets the print server run until the job's document has begun (the job's opening is not held
// up), then a moment at a time until it has `pages` of it (or the program has ended, or a minute
// has passed), and holds it again.
void letServerGoUntil(CupsServer& cups, TmuxSession& s, int pages) {
  cups.pause(false);
  for (int waited = 0; waited < 30000 && !documentBegun(cups) && !s.waitForExit(0); ++waited) usleep(1000);
  cups.pause(true);
  for (int waited = 0; waited < 60000 && spooledPages(cups) < pages && !s.waitForExit(0); waited += 2) {
    cups.pause(false);
    usleep(500);
    cups.pause(true);
    usleep(1500);
  }
}

// An abort while the print server is slow (held still, then let go): the document ends as a whole
// PDF near what the server had taken at the Esc. The program lays out only a few pages ahead of
// what the server takes, and drops the text it has not laid out, as the raw routes drop what the
// printer has not taken.
TEST_F(PdfQueues, AnAbortOnASlowServerEndsThePrintoutNearWhatTheServerHadTaken) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += "line " + std::to_string(i) + " of a long report\r\n";
  writeFile(dir + "/BIG.TXT", big);
  storeSettings(dir, {1, true, false, false});
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
  o.env = env("cups:pdfletter");
  o.dir = dir;
  // A slow server: it runs a moment at a time until it has some pages, then stands still until
  // what the program sends has filled the connection.
  cups.pause(true);
  ASSERT_TRUE(s.start(o));
  letServerGoUntil(cups, s, 20);
  usleep(500000);
  const int taken = spooledPages(cups);
  ASSERT_GE(taken, 20) << s.capture();
  ASSERT_TRUE(s.waitForText("Printing...", 1000)) << s.capture();
  s.sendKeys({"Escape"});
  usleep(300000);
  cups.pause(false);
  ASSERT_TRUE(s.waitForExit(30000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0) << s.capture();
  std::string pdf;
  const bool printed = cups.nextPdf("pdfletter", &pdf, 60000);
  const std::string log = cups.log();
  ASSERT_TRUE(printed) << s.capture() << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  writeFile(dir + "/sheets.pdf", pdf);
  const int sheets = pdfPages(dir + "/sheets.pdf");
  EXPECT_GE(sheets, taken);
  EXPECT_LE(sheets, taken + 12) << "pages laid out ahead of the server";
  // A whole document: every sheet has its text, the last too (the abort's form feed after a page
  // that had just ended ejects no blank sheet).
  const std::vector<Page> text = pdfSheets(dir + "/sheets.pdf");
  ASSERT_EQ(static_cast<int>(text.size()), sheets);
  EXPECT_FALSE(text.back().empty());
}

// An abort while the print server stands still: the program ends within moments (the server's
// answer to the document's end is waited for a moment only, as the end codes of the other routes
// are), and when the server goes on it prints the whole document with the pages laid out; its
// queue does not stop on a part of a PDF.
TEST_F(PdfQueues, AnAbortOnAStalledServerEndsAtOnceAndTheDocumentIsWhole) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += "line " + std::to_string(i) + " of a long report\r\n";
  writeFile(dir + "/BIG.TXT", big);
  storeSettings(dir, {1, true, false, false});
  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/qmcl BIG.TXT";
  o.env = env("cups:pdfletter");
  o.dir = dir;
  cups.pause(true);
  ASSERT_TRUE(s.start(o));
  letServerGoUntil(cups, s, 20);
  usleep(500000);
  const int taken = spooledPages(cups);
  ASSERT_GE(taken, 20) << s.capture();
  ASSERT_TRUE(s.waitForText("Printing...", 1000)) << s.capture();
  s.sendKeys({"Escape"});
  const bool ended = s.waitForExit(8000);
  const std::string screen = s.capture();
  cups.pause(false);
  ASSERT_TRUE(ended) << screen;
  EXPECT_EQ(s.exitStatus(), 0) << screen;
  std::string pdf;
  ASSERT_TRUE(cups.nextPdf("pdfletter", &pdf, 60000)) << cups.log().substr(0, 2000);
  writeFile(dir + "/sheets.pdf", pdf);
  const int sheets = pdfPages(dir + "/sheets.pdf");
  EXPECT_GE(sheets, taken);
  EXPECT_LE(sheets, taken + 12) << "pages laid out ahead of the server";
  EXPECT_EQ(static_cast<int>(pdfSheets(dir + "/sheets.pdf").size()), sheets);
  EXPECT_TRUE(cups.admin("lpstat -p pdfletter | grep -q enabled")) << "the queue stopped";
}

}  // namespace
