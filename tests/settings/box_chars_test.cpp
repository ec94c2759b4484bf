/*
 * Keystrokes are queued first, then editBoxChars or drawBoxSample runs to its end on the headless
 * screen, and the result is read back from settings.userBoxChars or from the cells. Where a dialog
 * has to be examined while open, the queue is left too short and stopsWaiting ends it with its
 * screen still drawn.
 */
#include "dialog_fixture.h"

namespace {

class BoxCharsTest : public DialogTest {};

// The length is given explicitly, so the result does not depend on a terminating zero after the
// twelve bytes.
std::string boxChars() { return std::string(reinterpret_cast<const char*>(settings.userBoxChars), 12); }

TEST_F(BoxCharsTest, AnswerThenEscKeepsTheAnswerOnly) {
  entry("*");
  harnessKey(keyEsc);
  editBoxChars();
  EXPECT_EQ(boxChars(), "*++++|-++++#");
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_FALSE(harnessCursorVisible());
}

TEST_F(BoxCharsTest, TwelveEmptyAnswersChangeNothing) {
  // One Enter per position. A thirteenth question would find the queue empty and throw, and an
  // early end would leave keys pending.
  for (int i = 0; i < 12; ++i) harnessKey(keyEnter);
  editBoxChars();
  EXPECT_EQ(boxChars(), "+++++|-++++#");
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(BoxCharsTest, EveryPositionTakesItsAnswer) {
  for (const char* c : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "\xB0"}) entry(c);
  editBoxChars();
  EXPECT_EQ(boxChars(), "abcdefghijk\xB0");
}

TEST_F(BoxCharsTest, ShowsEachIbmCharacterAndItsReplacement) {
  // Enter passes the first question, so the cells below belong to the second.
  harnessKey(keyEnter);
  EXPECT_TRUE(stopsWaiting([] { editBoxChars(); }));
  EXPECT_EQ(textAt(13, 7, 20), "Change IBM Character");
  EXPECT_EQ(textAt(15, 24, 3), "to:");
  EXPECT_EQ(harnessChar(13, 30), 0xBF);  // the second position
  EXPECT_EQ(harnessChar(15, 30), '+');
  EXPECT_EQ(harnessCursorRow(), 15);
  EXPECT_EQ(harnessCursorCol(), 30);
  EXPECT_TRUE(harnessCursorVisible());
  EXPECT_EQ(harnessChar(12, 5), 0xC9);
  EXPECT_EQ(harnessChar(17, 50), 0xBC);
}

TEST_F(BoxCharsTest, TwelfthQuestionNamesTheOtherCharacters) {
  for (int i = 0; i < 11; ++i) harnessKey(keyEnter);
  EXPECT_TRUE(stopsWaiting([] { editBoxChars(); }));
  EXPECT_EQ(textAt(13, 30, 16), "Other characters");
  EXPECT_EQ(textAt(14, 30, 16), "       above 127");
  EXPECT_EQ(harnessChar(15, 30), '#');
}

TEST_F(BoxCharsTest, SampleWithTheUserCharacters) {
  // A value set here shows that the sample takes its attribute from menuColor at drawing time.
  menuColor = 0x1F;
  drawBoxSample(1);
  EXPECT_EQ(textAt(9, 44, 5), "+-+-+");
  EXPECT_EQ(textAt(10, 44, 5), "| | |");
  EXPECT_EQ(textAt(11, 44, 5), "+-+-+");
  EXPECT_EQ(textAt(12, 44, 5), "| | |");
  EXPECT_EQ(textAt(13, 44, 5), "+-+-+");
  EXPECT_EQ(textAt(15, 44, 5), "#####");
  EXPECT_EQ(harnessAttr(11, 46), 0x1F);
}

TEST_F(BoxCharsTest, SampleWithTheIbmCharacters) {
  // The user sample goes first so that the second call has something to erase on row 15.
  drawBoxSample(1);
  drawBoxSample(0);
  EXPECT_EQ(textAt(9, 44, 5), "\xDA\xC4\xC2\xC4\xBF");
  EXPECT_EQ(textAt(10, 44, 5), "\xB3 \xB3 \xB3");
  EXPECT_EQ(textAt(11, 44, 5), "\xC3\xC4\xC5\xC4\xB4");
  EXPECT_EQ(textAt(13, 44, 5), "\xC0\xC4\xC1\xC4\xD9");
  EXPECT_EQ(textAt(15, 44, 5), "     ");  // the user's replacement row is gone again
}

}  // namespace
