/*
 * Scripted keys drive colorEditor over a 16×16 grid in rows 1-16 and columns 60-75, where the row
 * gives the high half of an attribute and the column the low half. A letter picks the role to
 * change, arrows move the marker, Enter stores the marked attribute in that role and Esc leaves.
 * The role lives in colorRole and outlasts the dialog, while the marker starts at the top left
 * again.
 */
#include "dialog_fixture.h"

namespace {

class ColorEditorTest : public DialogTest {};

void repeat(uint16_t key, int times) {
  for (int i = 0; i < times; ++i) harnessKey(key);
}

TEST_F(ColorEditorTest, GridHoldsEveryAttributeOnce) {
  EXPECT_TRUE(stopsWaiting([] { colorEditor(); }));
  // The top-left cell carries the marker in its own colours.
  EXPECT_EQ(harnessChar(1, 60), 0x08);
  EXPECT_EQ(harnessAttr(1, 60), 0x00);
  EXPECT_EQ(harnessChar(16, 75), '*');
  EXPECT_EQ(harnessAttr(16, 75), 0xFF);
  EXPECT_EQ(harnessAttr(1, 75), 0x0F);
  EXPECT_EQ(harnessAttr(16, 60), 0xF0);
  // Row 5 is the fifth row, so the high half is 4; column 63 is the fourth column, so the low half
  // is 3.
  EXPECT_EQ(harnessAttr(5, 63), 0x43);
  // The pointers beside the marker.
  EXPECT_EQ(harnessChar(0, 60), 0x1F);
  EXPECT_EQ(harnessChar(1, 59), 0x10);
}

TEST_F(ColorEditorTest, Texts) {
  EXPECT_TRUE(stopsWaiting([] { colorEditor(); }));
  EXPECT_EQ(textAt(1, 1, 34), "Pick one of these to change colors");
  // These are the columns of the bracketed letters on row 4: N at 2, H at 17, M at 28, T at 36 and
  // C at 45. A changed label there moves the pointers too.
  for (int col : {2, 17, 28, 36, 45}) EXPECT_EQ(harnessChar(2, col), 0x1F) << col;
  EXPECT_EQ(textAt(4, 1, 51), "[N]ormal text  [H]ilight  [M]ark  [T]oday  [C]ursor");
  EXPECT_EQ(textAt(6, 1, 38), "Here is what your text will look like.");
  EXPECT_EQ(textAt(7, 1, 17), "in NORMAL   text.");
  EXPECT_EQ(textAt(9, 1, 42), "Cursor to the desired color attribute --->");
  EXPECT_EQ(textAt(10, 1, 39), "then press [Enter].     [Esc] to leave.");
  EXPECT_EQ(textAt(2, 50, 8), "NORMAL  ");
  EXPECT_EQ(textAt(1, 50, 8), " Color: ");
  EXPECT_EQ(harnessAttr(1, 50), 0x00);  // the colour under the marker
  const char* names[] = {"NORMAL  ", "HIGHLITE", "MARK    ", "TODAY   ", "CURSOR  "};
  const uint8_t colors[] = {0x07, 0x31, 0x1F, 0x09, 0x6E};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(textAt(18 + i, 60, 8), names[i]);
    EXPECT_EQ(harnessAttr(18 + i, 60), colors[i]);
  }
}

TEST_F(ColorEditorTest, EnterAtOnceGivesBlackOnBlack) {
  // Enter stores the colour but leaves the editor open, so Esc is needed to end it.
  keys({keyEnter, keyEsc});
  colorEditor();
  EXPECT_EQ(settings.colorNormal, 0x00);
  EXPECT_EQ(settings.colorNormalCopy, 0x00);
  EXPECT_EQ(refreshRequested, 1);
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_FALSE(harnessCursorVisible());
}

TEST_F(ColorEditorTest, BottomRightCornerGivesFF) {
  harnessText("m");
  // Fifteen steps lead from row 1 to row 16.
  repeat(keyDown, 17);   // the last two do nothing at the edge
  repeat(keyRight, 17);
  keys({keyEnter, keyEsc});
  colorEditor();
  EXPECT_EQ(settings.colorMark, 0xFF);
  EXPECT_EQ(settings.colorNormal, 0x07);
}

TEST_F(ColorEditorTest, EdgesHoldTheMarkerAndMovesRestoreTheGrid) {
  // Up and Left are held at the corner, two Rights reach column 62 and Down reaches row 2. The
  // attribute there is 1 * 16 + 2 = 0x12.
  keys({keyUp, keyLeft, keyRight, keyRight, keyDown});
  EXPECT_TRUE(stopsWaiting([] { colorEditor(); }));
  EXPECT_EQ(harnessChar(2, 62), 0x08);
  EXPECT_EQ(harnessAttr(2, 62), 0x12);
  EXPECT_EQ(harnessChar(1, 60), '*');
  EXPECT_EQ(harnessChar(1, 61), '*');
  EXPECT_EQ(harnessAttr(1, 61), 0x01);
  // The pointers follow: the old ones are blanked.
  EXPECT_EQ(harnessChar(0, 62), 0x1F);
  EXPECT_EQ(harnessChar(0, 60), ' ');
  EXPECT_EQ(harnessChar(0, 61), ' ');
  EXPECT_EQ(harnessChar(2, 59), 0x10);
  EXPECT_EQ(harnessChar(1, 59), ' ');
  EXPECT_EQ(harnessAttr(1, 50), 0x12);
}

TEST_F(ColorEditorTest, RoleIsRememberedBetweenOpenings) {
  keys({'t', keyEsc});
  colorEditor();
  EXPECT_EQ(colorRole, 4);
  // A single Right ends at column 61 if the marker began at 60; a position kept from before would
  // show elsewhere.
  keys({keyRight});
  EXPECT_TRUE(stopsWaiting([] { colorEditor(); }));
  EXPECT_EQ(textAt(2, 50, 8), "TODAY   ");
  EXPECT_EQ(harnessAttr(2, 50), settings.colorToday);
  EXPECT_EQ(harnessChar(1, 61), 0x08);  // the marker started at the top-left again
  // The exception that stopped the dialog left its window on the stack, so it is emptied before
  // the next opening.
  windowStackReset();
  keys({keyEnter, keyEsc});
  colorEditor();
  // No letter was pressed in this opening; the role came from colorRole.
  EXPECT_EQ(settings.colorToday, 0x00);
}

TEST_F(ColorEditorTest, NewColourRedrawsTheTextsInIt) {
  keys({'h', keyRight, keyRight, keyDown, keyEnter});
  EXPECT_TRUE(stopsWaiting([] { colorEditor(); }));
  EXPECT_EQ(settings.colorHighlight, 0x12);
  // The heading is drawn in the highlight colour, so it has to change along with the sample line
  // on row 19.
  EXPECT_EQ(harnessAttr(1, 1), 0x12);
  EXPECT_EQ(textAt(7, 1, 17), "in HIGHLITE text.");
  EXPECT_EQ(harnessAttr(19, 60), 0x12);
  // The marker stays where the colour was taken.
  EXPECT_EQ(harnessChar(2, 62), 0x08);
}

TEST_F(ColorEditorTest, EscKeepsTheScreenBeneath) {
  // The text is written before the editor opens, so its characters and attribute must both come
  // back on closing.
  console.attr = 0x1E;
  moveTo(12, 20);
  printText("beneath");
  keys({keyDown, keyEsc});
  colorEditor();
  EXPECT_EQ(textAt(12, 20, 7), "beneath");
  EXPECT_EQ(harnessAttr(12, 20), 0x1E);
  EXPECT_EQ(settings.colorNormal, 0x07);
}

}  // namespace
