// The virtual printer of the PDF routes on its own: the sheets a byte stream makes.
#include <gtest/gtest.h>

#include <string>

#include "platform/page_renderer.h"

namespace {

bool keep(void* context, const uint8_t* data, size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), count);
  return true;
}

int sheetsOf(const std::string& stream) {
  std::string pdf;
  PageRenderer r;
  std::string why;
  SheetGeometry sheet;
  namedPaper("a4", &sheet);
  if (!r.open(sheet, keep, &pdf, &why)) {
    ADD_FAILURE() << why;
    return -1;
  }
  r.setForm(RendererForm{});
  r.write(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), false);
  EXPECT_TRUE(r.finish(&why)) << why;
  EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  return r.sheets();
}

// A form feed ejects the sheet that something stands on; one that comes just after a page ended
// (by its own form feed, or by running full) ejects nothing more, as an abort's form feed after a
// page that had just ended. A document has at least one sheet.
TEST(PageRenderer, AFormFeedEjectsOnlyASheetThatSomethingStandsOn) {
  const std::string fullPage(66, '\n');
  const struct {
    const char* what;
    std::string stream;
    int sheets;
  } cases[] = {
      {"nothing", "", 1},
      {"a line", "text\r\n", 1},
      {"a line and a form feed", "text\r\n\f", 1},
      {"two form feeds after a page", "text\r\n\f\f", 1},
      {"a full page and a form feed", fullPage + "\f", 1},
      {"a full page, a form feed and a line", fullPage + "\ftext", 2},
      {"two pages", "one\f\ftwo\f", 2},
      {"a form feed at the top of the document", "\ftext", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(sheetsOf(c.stream), c.sheets) << c.what;
}

}  // namespace
