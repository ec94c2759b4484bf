// The virtual printer of the PDF routes (see page_renderer.h).
#include "platform/page_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <malloc.h>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"

namespace {

constexpr double kPoints = 72.0;
constexpr double kLineHeight = kPoints / 6;  // 6 lines an inch
constexpr double kPicaWidth = kPoints / 10;
constexpr double kEliteWidth = kPoints / 12;
constexpr double kFifteenWidth = kPoints / 15;
constexpr double kCompressWidth = kPoints / 17.1;
// The height of the face at every pitch: a condensed face is narrower, not smaller, as on a
// dot-matrix printer. At this size the box-drawing glyphs of the main face reach from one line's
// cell into the next, so that they join without gaps.
constexpr double kFaceSize = kPicaWidth / 0.6;
constexpr const char* kMainFamily = "DejaVu Sans Mono";
constexpr const char* kMainPackage = "fonts-dejavu-core";
// The near-letter-quality face: a finer, serifed monospaced face.
constexpr const char* kNlqFamily = "Nimbus Mono PS";

constexpr uint32_t kUnknown = 0xFFFFFFFFu;
constexpr uint32_t kNoGlyph = 0xFFFFFFFEu;

struct Face {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  double advance = 0.6;  // of the em
  double ascent = 0.8;   // of the em
  double descent = 0.2;
};

void doneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }
const cairo_user_data_key_t kFaceKey{};

bool boxOrBlock(char32_t cp) { return cp >= 0x2500 && cp <= 0x259F; }

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

struct PageRenderer::Fonts {
  FT_Library library = nullptr;
  std::vector<Face> faces;  // 0 the main face, 1 the NLQ face, then fallbacks as they are needed
  std::vector<std::string> fallbackFiles;  // the fallback fonts, best first
  std::vector<int> fallbackFace;           // their face, -1 until loaded
  std::vector<FcCharSet*> fallbackSets;
  std::vector<uint32_t> cache[2];          // draft, NLQ: the BMP's characters
  std::unordered_map<char32_t, uint32_t> wideCache[2];
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Sink sink = nullptr;
  void* context = nullptr;
  bool writeFailed = false;
  // Glyphs waiting to be drawn in one face.
  std::vector<cairo_glyph_t> glyphs;
  int glyphFace = -1;
  double glyphWidth = 0;

  ~Fonts() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    for (Face& f : faces)
      if (f.cairo) cairo_font_face_destroy(f.cairo);
    for (FcCharSet* s : fallbackSets)
      if (s) FcCharSetDestroy(s);
  }

  // A face from a font file; -1 when it cannot be loaded.
  int load(const std::string& file, int index) {
    FT_Face ft = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &ft) != 0) return -1;
    Face f;
    f.ft = ft;
    f.cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_set_user_data(f.cairo, &kFaceKey, ft, doneFace) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(f.cairo);
      FT_Done_Face(ft);
      return -1;
    }
    const double em = ft->units_per_EM ? ft->units_per_EM : 1000;
    const FT_UInt m = FT_Get_Char_Index(ft, 'M');
    if (m != 0 && FT_Load_Glyph(ft, m, FT_LOAD_NO_SCALE) == 0) f.advance = ft->glyph->advance.x / em;
    f.ascent = ft->ascender / em;
    f.descent = -ft->descender / em;
    faces.push_back(f);
    return static_cast<int>(faces.size()) - 1;
  }

  // The best match of a family: its file, or "" when fontconfig gives another family.
  static std::string match(const char* family, int* index) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(nullptr, p, &result);
    FcPatternDestroy(p);
    std::string file;
    FcChar8* got = nullptr;
    FcChar8* path = nullptr;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &got) == FcResultMatch &&
        lowered(reinterpret_cast<char*>(got)) == lowered(family) &&
        FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<char*>(path);
      if (FcPatternGetInteger(m, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    if (m) FcPatternDestroy(m);
    return file;
  }

  void listFallbacks() {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result);
    FcPatternDestroy(p);
    if (!set) return;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* path = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) continue;
      fallbackFiles.push_back(reinterpret_cast<char*>(path));
      fallbackFace.push_back(-1);
      fallbackSets.push_back(FcCharSetCopy(chars));
    }
    FcFontSetDestroy(set);
  }

  static uint32_t pack(int face, FT_UInt glyph) { return static_cast<uint32_t>(face) << 24 | glyph; }

  uint32_t find(char32_t cp, bool nlq) {
    if (nlq && !boxOrBlock(cp)) {
      const FT_UInt g = FT_Get_Char_Index(faces[1].ft, cp);
      if (g != 0) return pack(1, g);
    }
    const FT_UInt g = FT_Get_Char_Index(faces[0].ft, cp);
    if (g != 0) return pack(0, g);
    for (size_t i = 0; i < fallbackFiles.size(); ++i) {
      if (!FcCharSetHasChar(fallbackSets[i], cp)) continue;
      if (fallbackFace[i] < 0) fallbackFace[i] = load(fallbackFiles[i], 0);
      if (fallbackFace[i] < 0 || fallbackFace[i] > 255) continue;
      const FT_UInt fg = FT_Get_Char_Index(faces[fallbackFace[i]].ft, cp);
      if (fg != 0) return pack(fallbackFace[i], fg);
    }
    return kNoGlyph;
  }

  uint32_t glyphOf(char32_t cp, bool nlq) {
    const int k = nlq ? 1 : 0;
    if (cp < 0x10000) {
      std::vector<uint32_t>& c = cache[k];
      if (c.empty()) c.assign(0x10000, kUnknown);
      uint32_t& slot = c[cp];
      if (slot == kUnknown) slot = find(cp, nlq);
      return slot;
    }
    auto it = wideCache[k].find(cp);
    if (it != wideCache[k].end()) return it->second;
    const uint32_t g = find(cp, nlq);
    wideCache[k][cp] = g;
    return g;
  }
};

namespace {

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* fonts = static_cast<PageRenderer::Fonts*>(closure);
  if (fonts->writeFailed || !fonts->sink(fonts->context, data, length)) {
    fonts->writeFailed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

struct Paper {
  const char* name;
  double width, height;
};
constexpr Paper kPapers[] = {{"a4", 595.28, 841.89}, {"letter", 612, 792}, {"legal", 612, 1008}};

}  // namespace

bool namedPaper(const std::string& name, SheetGeometry* sheet) {
  const std::string n = lowered(name);
  for (const Paper& p : kPapers) {
    if (n != p.name) continue;
    // A quarter of an inch all round, as most printers leave.
    *sheet = SheetGeometry{p.width, p.height, 18, 18, p.width - 18, p.height - 18};
    return true;
  }
  return false;
}

bool paperOfEnvironment(SheetGeometry* sheet, std::string* why) {
  const char* chosen = std::getenv("QUILPAPER");
  if (chosen && chosen[0]) {
    if (namedPaper(chosen, sheet)) return true;
    *why = std::string("QUILPAPER=") + chosen + " names no paper (a4, letter or legal)";
    return false;
  }
  namedPaper("a4", sheet);
#ifdef _NL_PAPER_WIDTH
  // The locale's paper: its width and height in millimetres.
  locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (locale != static_cast<locale_t>(0)) {
    const auto width = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    const auto height = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    freelocale(locale);
    if (width == 216 && height == 279) namedPaper("letter", sheet);
    else if (width == 216 && height == 356) namedPaper("legal", sheet);
  }
#endif
  return true;
}

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

bool PageRenderer::open(const SheetGeometry& sheet, Sink sink, void* context, std::string* why) {
  fonts_ = std::make_unique<Fonts>();
  sheet_ = sheet;
  // cairo allocates and frees a page's worth of buffers for every sheet: the heap keeps them
  // rather than give them back to the system and ask again each time. The mapping threshold is
  // left to the allocator: the document's index (an entry for every object of every page) grows
  // by doubling, and a mapped block grows in place where a block of the heap leaves its old copy
  // behind.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // fontconfig's configuration lives until the program ends, and is given back then.
  static const bool fontconfigEnds = std::atexit([] { FcFini(); }) == 0;
  (void)fontconfigEnds;
  // One FreeType for the process: cairo keeps the faces of a document in its caches after the
  // document ends and gives them back later, to the library that made them.
  static FT_Library freeType = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  fonts_->library = freeType;
  if (!FcInit() || !fonts_->library) {
    *why = "the font library cannot be started";
    return false;
  }
  int index = 0;
  const std::string main = Fonts::match(kMainFamily, &index);
  if (main.empty() || fonts_->load(main, index) != 0) {
    *why = std::string("the font ") + kMainFamily + " is not installed (Debian package " + kMainPackage + ")";
    return false;
  }
  const std::string nlq = Fonts::match(kNlqFamily, &index);
  if (nlq.empty() || fonts_->load(nlq, index) != 1) {
    // Without the finer face NLQ draws with the main one.
    Face again = fonts_->faces[0];
    cairo_font_face_reference(again.cairo);
    fonts_->faces.resize(1);
    fonts_->faces.push_back(again);
  }
  fonts_->listFallbacks();
  fonts_->sink = sink;
  fonts_->context = context;
  fonts_->surface = cairo_pdf_surface_create_for_stream(writeToSink, fonts_.get(), sheet.width, sheet.height);
  fonts_->cr = cairo_create(fonts_->surface);
  if (cairo_status(fonts_->cr) != CAIRO_STATUS_SUCCESS) {
    *why = std::string("cairo cannot make the PDF (") + cairo_status_to_string(cairo_status(fonts_->cr)) + ")";
    return false;
  }
  cairo_pdf_surface_set_metadata(fonts_->surface, CAIRO_PDF_METADATA_CREATOR, "Quillmark");
  sheets_ = 0;
  x_ = 0;
  line_ = 0;
  sheetBegun_ = fullPage_ = false;
  applyFace();
  return true;
}

void PageRenderer::openLayout() {
  fonts_.reset();
  layoutOnly_ = true;
  sheets_ = 0;
  x_ = 0;
  line_ = 0;
  sheetBegun_ = fullPage_ = false;
  applyFace();
}

int pageColumns(int picaColumns, bool compress) {
  // As character() wraps: a character that ends past the page's width goes on the next line.
  const double width = picaColumns * kPicaWidth + 0.01;
  return static_cast<int>(width / (compress ? kCompressWidth : kPicaWidth));
}

void PageRenderer::setForm(const RendererForm& form) {
  form_ = form;
  if (form_.lines <= 0) form_.lines = 66;
  if (form_.columns <= 0) form_.columns = 80;
  condensed_ = form.compress;
  elite_ = fifteen_ = false;
  nlq_ = form.nlq;
  applyFace();
}

void PageRenderer::applyFace() {
  cellWidth_ = condensed_ ? kCompressWidth : fifteen_ ? kFifteenWidth : elite_ ? kEliteWidth : kPicaWidth;
}

void PageRenderer::beginSheetIfNeeded() {
  if (sheetBegun_) return;
  sheetBegun_ = true;
  fullPage_ = false;
  const double width = form_.columns * kPicaWidth;
  const double height = form_.lines * kLineHeight;
  const double areaWidth = sheet_.right - sheet_.left;
  const double areaHeight = sheet_.top - sheet_.bottom;
  pageScale_ = std::min(areaWidth / width, areaHeight / height);
  pageLeft_ = sheet_.left + (areaWidth - width * pageScale_) / 2;
  pageTop_ = sheet_.height - sheet_.top;
  if (!fonts_) return;  // a layout without drawing
  cairo_t* cr = fonts_->cr;
  cairo_identity_matrix(cr);
  cairo_translate(cr, pageLeft_, pageTop_);
  cairo_scale(cr, pageScale_, pageScale_);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

void PageRenderer::flushGlyphs() {
  if (!fonts_) return;
  Fonts& f = *fonts_;
  if (f.glyphs.empty()) return;
  const Face& face = f.faces[f.glyphFace];
  cairo_matrix_t m;
  cairo_matrix_init(&m, f.glyphWidth / face.advance, 0, 0, kFaceSize, 0, 0);
  cairo_set_font_face(f.cr, face.cairo);
  cairo_set_font_matrix(f.cr, &m);
  cairo_show_glyphs(f.cr, f.glyphs.data(), static_cast<int>(f.glyphs.size()));
  f.glyphs.clear();
}

void PageRenderer::endSheet() {
  beginSheetIfNeeded();
  flushGlyphs();
  if (fonts_) cairo_show_page(fonts_->cr);
  ++sheets_;
  sheetBegun_ = false;
  x_ = 0;
  line_ = 0;
}

void PageRenderer::lineFeed() {
  beginSheetIfNeeded();
  if (++line_ >= form_.lines) {
    endSheet();
    fullPage_ = true;
  }
}

void PageRenderer::character(char32_t cp) {
  const int columns = characterWidth(cp);
  if (columns == 0) {
    // A combining mark stands on the character before it.
    if (x_ <= 0) return;
  } else if (x_ + columns * cellWidth_ > form_.columns * kPicaWidth + 0.01) {
    // Past the end of the line: the printer goes on at the start of the next one.
    x_ = 0;
    lineFeed();
  }
  beginSheetIfNeeded();
  const double x = columns == 0 ? x_ - cellWidth_ : x_;
  x_ += columns * cellWidth_;
  if (cp == ' ' || cp == 0xA0 || !fonts_) return;
  Fonts& f = *fonts_;
  const uint32_t g = f.glyphOf(cp, nlq_);
  if (g == kNoGlyph) {
    // No installed font has it: a box shows where it stands.
    flushGlyphs();
    const double w = (columns == 0 ? 1 : columns) * cellWidth_;
    cairo_save(f.cr);
    cairo_set_line_width(f.cr, 0.6);
    cairo_rectangle(f.cr, x + w * 0.15, line_ * kLineHeight + kLineHeight * 0.15, w * 0.7, kLineHeight * 0.7);
    cairo_stroke(f.cr);
    cairo_restore(f.cr);
    return;
  }
  const int face = static_cast<int>(g >> 24);
  if (face != f.glyphFace || cellWidth_ != f.glyphWidth) {
    flushGlyphs();
    f.glyphFace = face;
    f.glyphWidth = cellWidth_;
  }
  const Face& main = f.faces[0];
  const double baseline = line_ * kLineHeight + kLineHeight * main.ascent / (main.ascent + main.descent);
  double gx = x;
  if (face != 0 && columns == 2) gx = x;  // a wide glyph fills its two cells
  f.glyphs.push_back(cairo_glyph_t{g & 0xFFFFFF, gx, baseline});
}

// The parameter bytes that follow an ESC command (ESC/P and the IBM set); -1: a count and data.
namespace {
int escParameters(uint8_t c) {
  switch (c) {
    case 'x': case '!': case '-': case 'W': case 'w': case '3': case 'A': case 'J': case 'j':
    case 'N': case 'Q': case 'l': case 'R': case 't': case 'k': case 'a': case 'p': case 'q':
    case 'r': case 'S': case 'C': case 'I': case 'm': case '+': case '/': case 'U': case 'i':
    case 's': case '%': case 'e': case 'f': case 'v': case 'b':
      return 1;
    case '$': case '\\':
      return 2;
    case 'K': case 'L': case 'Y': case 'Z': case '*': case '(':
      return -1;
    default:
      return 0;
  }
}
}  // namespace

// One byte after ESC, or of its parameters. False when the sequence has ended.
bool PageRenderer::escape(uint8_t b) {
  if (escState_ == 1) {
    escCommand_ = b;
    escHave_ = 0;
    const int n = escParameters(b);
    escLeft_ = n < 0 ? (b == '*' ? 3 : 2) : n;
    escState_ = 2;
    if (b == 'D' || b == 'B') escLeft_ = 1000;  // tab stops up to a NUL
    if (escLeft_ > 0) return true;
  } else if (escSkip_ > 0) {
    if (--escSkip_ > 0) return true;
    escState_ = 0;
    return false;
  } else {
    if ((escCommand_ == 'D' || escCommand_ == 'B')) {
      if (b != 0) return true;
      escState_ = 0;
      return false;
    }
    if (escHave_ < 4) escParams_[escHave_] = b;
    ++escHave_;
    if (escCommand_ == 'C' && escHave_ == 1 && b == 0) ++escLeft_;  // ESC C NUL n: the length in inches
    if (--escLeft_ > 0) return true;
  }
  escState_ = 0;
  const uint8_t n = escParams_[0];
  switch (escCommand_) {
    case '@': condensed_ = elite_ = fifteen_ = nlq_ = false; break;
    case 'P': elite_ = fifteen_ = false; break;
    case 'M': elite_ = true; fifteen_ = false; break;
    case 'g': fifteen_ = true; break;
    case 0x0F: condensed_ = true; break;
    case 'x': nlq_ = (n & 1) != 0; break;
    case 'I': nlq_ = (n & 2) != 0; break;
    case '!': elite_ = (n & 1) != 0; condensed_ = (n & 4) != 0; fifteen_ = false; break;
    case 'K': case 'L': case 'Y': case 'Z':
      escSkip_ = static_cast<uint32_t>(escParams_[0]) | static_cast<uint32_t>(escParams_[1]) << 8;
      break;
    case '*':
      escSkip_ = (static_cast<uint32_t>(escParams_[1]) | static_cast<uint32_t>(escParams_[2]) << 8) *
                 (escParams_[0] >= 32 ? 3 : 1);
      break;
    case '(':
      escSkip_ = static_cast<uint32_t>(escParams_[0]) | static_cast<uint32_t>(escParams_[1]) << 8;
      break;
    default: break;
  }
  if (escSkip_ > 0) {
    escState_ = 2;
    escLeft_ = 0;
  }
  applyFace();
  return false;
}

void PageRenderer::control(uint8_t b) {
  switch (b) {
    case 0x0A: x_ = 0; lineFeed(); break;  // the line feed of a printer set to add a return
    case 0x0D: x_ = 0; break;
    case 0x0C:
      if (sheetBegun_) {
        endSheet();
        fullPage_ = true;
      } else if (fullPage_) {
        // The page that ran full, or that a form feed ended, has been ejected already (an abort
        // ejects the page it stopped on, which may have just ended).
        fullPage_ = false;
      } else {
        endSheet();  // a form feed at the top of a sheet no page end came before ejects it blank
      }
      break;
    case 0x08: x_ = std::max(0.0, x_ - cellWidth_); break;
    case 0x09: {
      const double stop = 8 * cellWidth_;
      x_ = std::min((static_cast<int>(x_ / stop + 1e-6) + 1) * stop, form_.columns * kPicaWidth);
      break;
    }
    case 0x0F: condensed_ = true; applyFace(); break;   // SI: condensed
    case 0x12: condensed_ = false; applyFace(); break;  // DC2: condensed off
    case 0x1D: condensed_ = true; applyFace(); break;   // GS (Okidata): condensed
    case 0x1E: condensed_ = elite_ = false; applyFace(); break;  // RS (Okidata): 10 cpi
    case 0x1B: escState_ = 1; break;
    default: break;  // every other control code: nothing drawn, nothing done
  }
}

void PageRenderer::write(const uint8_t* data, size_t count, bool utf8) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = data[i];
    if (escState_ != 0) {
      escape(b);
      continue;
    }
    if (utf8 && (b >= 0x80 || utf8Need_ > 0)) {
      if (b >= 0x80 && b < 0xC0 && utf8Need_ > 0) {
        utf8Cp_ = utf8Cp_ << 6 | (b & 0x3F);
        if (--utf8Need_ == 0 && !codes_) character(utf8Cp_ >= 0xD800 && utf8Cp_ < 0xE000 ? 0xFFFD : utf8Cp_);
        continue;
      }
      if (utf8Need_ > 0) {  // a sequence broken off
        utf8Need_ = 0;
        if (!codes_) character(0xFFFD);
      }
      if (b >= 0xC2 && b < 0xE0) {
        utf8Cp_ = b & 0x1F;
        utf8Need_ = 1;
        continue;
      }
      if (b >= 0xE0 && b < 0xF0) {
        utf8Cp_ = b & 0x0F;
        utf8Need_ = 2;
        continue;
      }
      if (b >= 0xF0 && b < 0xF5) {
        utf8Cp_ = b & 0x07;
        utf8Need_ = 3;
        continue;
      }
      if (b >= 0x80) {
        if (!codes_) character(0xFFFD);
        continue;
      }
    }
    if (b < 0x20 || b == 0x7F) {
      control(b);
    } else if (!codes_) {
      character(b < 0x80 ? static_cast<char32_t>(b) : cp437ToUnicode(b));
    }
  }
}

bool PageRenderer::finish(std::string* why) {
  if (layoutOnly_) {
    // A layout without drawing: its last sheet, as a document's.
    if (sheetBegun_ || sheets_ == 0) endSheet();
    return true;
  }
  if (!fonts_ || !fonts_->cr) return false;
  if (sheetBegun_ || sheets_ == 0) endSheet();
  cairo_surface_finish(fonts_->surface);
  const cairo_status_t status = cairo_surface_status(fonts_->surface);
  if (status != CAIRO_STATUS_SUCCESS || fonts_->writeFailed) {
    *why = std::string("the PDF could not be written (") + cairo_status_to_string(status) + ")";
    return false;
  }
  return true;
}
