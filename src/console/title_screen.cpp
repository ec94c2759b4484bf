// The title screen shown once at start-up: the product name in block letters, the version, the
// display adapter code, and the wait for a key when the pause-at-title setting is on.
#include "console/layout.h"
#include "console/banner.h"
#include "console/dialog_draw.h"
#include "console/help.h"
#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "settings/settings_record.h"

namespace {

// Letter shapes, seven rows each; '#' is a block of two 0xB0 cells, the rest are blanks.
const char* const glyphQ[7] = {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"};
const char* const glyphU[7] = {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "};
const char* const glyphI[7] = {"###", " # ", " # ", " # ", " # ", " # ", "###"};
const char* const glyphL[7] = {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"};
const char* const glyphM[7] = {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"};
const char* const glyphA[7] = {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"};
const char* const glyphR[7] = {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"};
const char* const glyphK[7] = {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"};

constexpr int kGlyphGap = 2;  // blank columns between letters

// Appends one band of seven lines; lead is the number of blank columns before its first letter.
int appendBand(char* out, int pos, const char* const* const* letters, int count, int lead) {
  for (int row = 0; row < 7; ++row) {
    out[pos++] = '\r';
    for (int i = 0; i < lead; ++i) out[pos++] = ' ';
    for (int l = 0; l < count; ++l) {
      if (l > 0)
        for (int g = 0; g < kGlyphGap; ++g) out[pos++] = ' ';
      for (const char* p = letters[l][row]; *p; ++p) {
        char cell = *p == '#' ? '\xB0' : ' ';
        out[pos++] = cell;
        out[pos++] = cell;
      }
    }
    // Blanks at the end of a line draw nothing; drop them.
    while (out[pos - 1] == ' ') --pos;
  }
  return pos;
}

}  // namespace

char bannerText[kBannerTextBytes];

void buildBanner() {
  const char* const* upper[5] = {glyphQ, glyphU, glyphI, glyphL, glyphL};
  const char* const* lower[4] = {glyphM, glyphA, glyphR, glyphK};
  int pos = appendBand(bannerText, 0, upper, 5, 0);
  bannerText[pos++] = '\r';
  bannerText[pos++] = '\r';
  pos = appendBand(bannerText, pos, lower, 4, 4);
  bannerText[pos] = 0;
}

namespace {

// The title screen in the screen's size.
void drawTitleScreen() {
  console.transparentSpaces = 1;
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  clearWindow();

  if (console.videoSegment == 0xB800) {
    console.attr = settings.colorNormal;
    console.winLeft = 0;
    moveTo(2, 0);
    printText(bannerText);
  }
  console.bannerFill = 0xFA;
  console.attr = settings.colorMark;
  console.winLeft = 1;
  moveTo(3, 1);
  printBanner(bannerText);
  console.bannerFill = 0xB2;
  console.attr = settings.colorHighlight;
  console.winLeft = 2;
  moveTo(3, 2);
  printBanner(bannerText);

  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  invertAttr();
  console.winLeft = 49;
  moveTo(0, 49);
  printText("     V5.85                     ");

  console.attr = settings.colorCursor;
  moveTo(static_cast<uint8_t>(layout.lastRow - 1), 55);
  printText(" Press a key ");

  console.attr = settings.colorNormal;
  moveTo(layout.lastRow, 74);
  writeNumber(console.adapterCode, 5, 1);
}

}  // namespace

void titleScreen() {
  if (bannerText[0] == 0) buildBanner();
  drawTitleScreen();
  setWindow(0, 0, layout.lastRow, layout.lastCol);

  if (settings.titlePause) {
    // A resize while it waits draws it again in the new size.
    redrawCoveringScreen = drawTitleScreen;
    bool clicked = false;
    if (mouse.mousePresent) {
      mousePresses();
      clicked = mouse.anyDown != 0;
    }
    if (!clicked) waitKeyOrClick();
    // The click that ends the title is not seen again by the list.
    waitRelease();
    redrawCoveringScreen = nullptr;
  }
  console.attr = 0x30;
}
