// The virtual printer of the PDF routes: it takes the print engine's byte stream (characters, line
// ends, form feeds and the printer's control codes) as a line printer would and draws each page
// it lays out as one sheet of a PDF document (cairo's PDF surface, fonts through fontconfig and
// FreeType). Platform-internal: printer.cpp runs it.
//
// The printer's page is `lines` lines at 6 lines an inch and, at 10 characters an inch, `columns`
// columns wide; it is scaled uniformly into the printable area of the sheet, so that it is never
// cut. A form feed, or a line feed past the page's last line, starts a new sheet; a character past
// the end of the line goes on the next line (and counts as one). Pica is 10 characters an inch,
// Compress 17.1, Elite 12; NLQ draws with a finer face than draft. Control codes are never drawn:
// those the job marks as its code slots are interpreted where they mean pitch, quality or a form
// feed; in the text, the common ESC/P codes of pitch and quality (SI, DC2, ESC P, ESC M, ESC g,
// ESC x n, ESC ! n, ESC I n, ESC @) are interpreted, other ESC sequences are dropped with their
// parameter bytes, backspace and tab move, and every other control code is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A sheet and its printable area, in points from the sheet's lower left corner.
struct SheetGeometry {
  double width = 595.28, height = 841.89;  // A4
  double left = 0, bottom = 0, right = 595.28, top = 841.89;
};

// The paper of a file route: QUILPAPER (a4, letter, legal), else the locale's LC_PAPER, else A4;
// a margin of a quarter of an inch all round. False with `why` for a QUILPAPER value that names no paper.
bool paperOfEnvironment(SheetGeometry* sheet, std::string* why);
// A named paper: "a4", "letter", "legal" (any case), with that margin; false for another name.
bool namedPaper(const std::string& name, SheetGeometry* sheet);

// The characters a line of the page holds in draft: `picaColumns` at 10 characters an inch, and
// in Compress as many at 17.1 as fit the same width (136 for 80, 147 for 86).
int pageColumns(int picaColumns, bool compress);

struct RendererForm {
  int lines = 66;
  int columns = 80;
  bool compress = false;
  bool nlq = false;
};

class PageRenderer {
 public:
  // Where the PDF's bytes go; false stops the document (a write error).
  using Sink = bool (*)(void* context, const uint8_t* data, size_t count);

  PageRenderer();
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  // Starts a document. False with `why` when the fonts cannot be found (naming the package to
  // install) or cairo fails.
  bool open(const SheetGeometry& sheet, Sink sink, void* context, std::string* why);
  // Starts a layout of sheets that draws nothing and needs no fonts: the same pages as a document,
  // counted by sheets().
  void openLayout();
  // The job's page form and face; takes effect at once (the page size from the next sheet on).
  void setForm(const RendererForm& form);
  // The bytes from here on are printer codes (interpreted, never drawn), or text again.
  void setCodes(bool codes) { codes_ = codes; }
  // Bytes of the stream: code page 437, or UTF-8 (`utf8`).
  void write(const uint8_t* data, size_t count, bool utf8);
  // Ends the document: the last sheet is put out when anything stands on it. False with `why`.
  bool finish(std::string* why);
  // The sheets put out so far.
  int sheets() const { return sheets_; }

 struct Fonts;  // the faces, the glyph cache and the cairo surface (page_renderer.cpp)

 private:
  void character(char32_t cp);
  void control(uint8_t b);
  bool escape(uint8_t b);
  void lineFeed();
  void endSheet();
  void beginSheetIfNeeded();
  void flushGlyphs();
  void applyFace();

  std::unique_ptr<Fonts> fonts_;
  SheetGeometry sheet_;
  RendererForm form_;
  bool codes_ = false;
  bool layoutOnly_ = false;  // openLayout: nothing drawn
  int sheets_ = 0;
  // The page: the print position in points of the printer's page, the line.
  double x_ = 0;
  int line_ = 0;
  double cellWidth_ = 7.2;
  bool condensed_ = false;
  bool elite_ = false;
  bool fifteen_ = false;
  bool nlq_ = false;
  bool sheetBegun_ = false;  // something stands on the current sheet (a character, a line feed)
  bool fullPage_ = false;    // the last sheet ended (full, or by a form feed), nothing since
  // An ESC sequence being read: the command byte and how many parameter bytes are still to come.
  int escState_ = 0;  // 0 none, 1 after ESC, 2 parameters
  uint8_t escCommand_ = 0;
  int escLeft_ = 0;
  uint32_t escSkip_ = 0;  // data bytes still to drop (graphics)
  uint8_t escParams_[4] = {};
  int escHave_ = 0;
  uint32_t utf8Cp_ = 0;
  int utf8Need_ = 0;
  double pageScale_ = 1, pageLeft_ = 0, pageTop_ = 0;
};
