/*
 * Three small dialogs run on queued keys and are checked through the settings they store and the
 * cells they draw. The scroll speed and page length dialogs read numbers, beep and ask again on a
 * non-digit, and cap values that are too large. The start and exit dialog takes a single key for
 * each of its two questions. A test that stops a dialog halfway calls windowStackReset before
 * running it again, because the stopped dialog never closed its window.
 */
#include "dialog_fixture.h"

namespace {

class ScrollSpeedTest : public DialogTest {};
class PageLengthTest : public DialogTest {};
class StartExitTest : public DialogTest {};

TEST_F(ScrollSpeedTest, ValuesAreLimitedToOneHundred) {
  const struct {
    const char* typed;
    uint8_t stored;
  } cases[] = {{"150", 100}, {"100", 100}, {"99", 99}, {"0", 0}, {"", 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    settings.scrollSpeed = 75;
    entry(c.typed);
    askScrollSpeed();
    EXPECT_EQ(settings.scrollSpeed, c.stored);
    EXPECT_EQ(windowDepth(), 0);
  }
}

TEST_F(ScrollSpeedTest, EscKeepsTheSpeed) {
  harnessText("12");
  harnessKey(keyEsc);
  askScrollSpeed();
  EXPECT_EQ(settings.scrollSpeed, 75);
}

TEST_F(ScrollSpeedTest, NonDigitBeepsAndAsksAgain) {
  // The entry is refused as a whole when Enter is pressed: the 1 is wiped with the A, and the
  // cursor returns to the first column of the field.
  entry("1A");
  EXPECT_TRUE(stopsWaiting([] { askScrollSpeed(); }));
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(textAt(12, 33, 3), "   ");
  EXPECT_EQ(harnessCursorRow(), 12);
  EXPECT_EQ(harnessCursorCol(), 33);
  windowStackReset();
  entry("1A");
  entry("42");
  askScrollSpeed();
  EXPECT_EQ(settings.scrollSpeed, 42);
}

TEST_F(ScrollSpeedTest, DialogLayout) {
  // A one-digit value shows the padding: the number is right-aligned in columns 33-35.
  settings.scrollSpeed = 7;
  EXPECT_TRUE(stopsWaiting([] { askScrollSpeed(); }));
  EXPECT_EQ(harnessChar(10, 20), 0xC9);
  EXPECT_EQ(harnessChar(15, 60), 0xBC);
  EXPECT_EQ(textAt(11, 25, 32), "Enter mouse scroll speed (0-100)");
  EXPECT_EQ(textAt(14, 25, 11), "Set at:   7");
  EXPECT_TRUE(harnessCursorVisible());
}

TEST_F(PageLengthTest, BothValuesStored) {
  entry("72");
  entry("3");
  askPageLength();
  EXPECT_EQ(settings.pageLength, 72);
  EXPECT_EQ(settings.skipLines, 3);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(PageLengthTest, ValuesAreLimitedTo255) {
  // Both are capped. Cutting them to one byte would give 44 and 231 instead.
  entry("300");
  entry("999");
  askPageLength();
  EXPECT_EQ(settings.pageLength, 255);
  EXPECT_EQ(settings.skipLines, 255);
}

TEST_F(PageLengthTest, FirstQuestionShowsThePresentLength) {
  EXPECT_TRUE(stopsWaiting([] { askPageLength(); }));
  EXPECT_EQ(textAt(11, 25, 27), "Enter Printer's Line Lenght");
  EXPECT_EQ(textAt(12, 25, 14), "[Esc] to leave");
  EXPECT_EQ(textAt(14, 25, 11), "Set at:  66");
  EXPECT_EQ(textAt(14, 33, 3), " 66");
  EXPECT_EQ(harnessCursorRow(), 13);
  EXPECT_EQ(harnessCursorCol(), 34);
}

TEST_F(PageLengthTest, EscAtTheFirstLeadsToTheSecond) {
  // Esc declines the first question without ending the dialog.
  harnessKey(keyEsc);
  EXPECT_TRUE(stopsWaiting([] { askPageLength(); }));
  EXPECT_EQ(textAt(11, 25, 32), "Enter lines to skip. (usually 6)");
  EXPECT_EQ(textAt(11, 57, 3), "   ");  // nothing of the first question is left
  EXPECT_EQ(textAt(14, 33, 3), "  6");
  EXPECT_EQ(harnessChar(10, 20), 0xC9);
  EXPECT_EQ(settings.pageLength, 66);
  windowStackReset();
  // One Esc for each question; both values stay as they were.
  keys({keyEsc, keyEsc});
  askPageLength();
  EXPECT_EQ(settings.pageLength, 66);
  EXPECT_EQ(settings.skipLines, 6);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(PageLengthTest, EmptyAnswerToLinesToSkipAsksAgain) {
  // The first Enter keeps the page length. The other two are empty answers to the second question,
  // which asks again each time, unlike the first.
  keys({keyEnter, keyEnter, keyEnter});
  EXPECT_TRUE(stopsWaiting([] { askPageLength(); }));
  EXPECT_EQ(textAt(11, 25, 32), "Enter lines to skip. (usually 6)");
  windowStackReset();
  keys({keyEnter, keyEnter});
  entry("8");
  askPageLength();
  EXPECT_EQ(settings.skipLines, 8);
  EXPECT_EQ(settings.pageLength, 66);
}

TEST_F(PageLengthTest, NonDigitBeepsInBothQuestions) {
  // Each question has one refused and one accepted entry, which makes two beeps in all.
  entry("1A");
  entry("70");
  entry("x");
  entry("5");
  askPageLength();
  EXPECT_EQ(harnessBeeps(), 2);
  EXPECT_EQ(settings.pageLength, 70);
  EXPECT_EQ(settings.skipLines, 5);
}

TEST_F(StartExitTest, OnlyNStopsThePauseAndOnlyYClears) {
  const struct {
    uint16_t first, second;
    // Any key other than n or N turns the pause on, and any key other than y or Y turns clearing
    // off. Esc counts as such a key, so it still stores a value.
    uint8_t titlePause, clearOnExit;
  } cases[] = {{' ', 'n', 1, 0}, {'n', 'y', 0, 1}, {'N', 'Y', 0, 1}, {'y', keyEsc, 1, 0},
               {keyEnter, 'N', 1, 0}};
  for (const auto& c : cases) {
    // 9 is neither answer, so a field that the dialog failed to write would show.
    settings.titlePause = 9;
    settings.clearOnExit = 9;
    keys({c.first, c.second});
    askStartExitPrefs();
    EXPECT_EQ(settings.titlePause, c.titlePause);
    EXPECT_EQ(settings.clearOnExit, c.clearOnExit);
    EXPECT_EQ(windowDepth(), 0);
  }
}

TEST_F(StartExitTest, QuestionsStandOnRowSeventeen) {
  EXPECT_TRUE(stopsWaiting([] { askStartExitPrefs(); }));
  EXPECT_EQ(textAt(17, 9, 28), "Pause at Title screen? (Y/N)");
  EXPECT_EQ(harnessAttr(17, 9), settings.colorHighlight);
  EXPECT_EQ(harnessChar(7, 7), 0xC9);
  EXPECT_EQ(harnessChar(18, 73), 0xBC);
  windowStackReset();
  // An unrelated key also answers the first question, and the second then replaces it on the same
  // row.
  harnessKey('x');
  EXPECT_TRUE(stopsWaiting([] { askStartExitPrefs(); }));
  EXPECT_EQ(textAt(17, 9, 35), "Clear screen at program exit? (Y/N)");
}

}  // namespace
