/*
 * Drives the settings screen and the Set menu with scripted keys and clicks, then reads back
 * screen cells, the settings record and the window depth. A case that inspects an open screen
 * queues no closing key and calls through stopsWaiting. The window then stays on the stack, so a
 * second run in the same case resets the stack first. A case that queues the closing input calls
 * the screen directly and expects depth 0.
 */
#include "dialog_fixture.h"

namespace {

class DefaultSettingsTest : public DialogTest {};
class SetMenuTest : public DialogTest {};

void runScreen() { defaultSettings(); }

TEST_F(DefaultSettingsTest, ScreenTextsAndValues) {
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(textAt(7, 3, 16), "DEFAULT SETTINGS");
  EXPECT_EQ(harnessChar(7, 2), 0xCD);  // the heading stands on the top frame line
  EXPECT_EQ(textAt(9, 3, 16), "Box Characters :");
  EXPECT_EQ(textAt(9, 54, 5), "Pmode");
  EXPECT_EQ(textAt(11, 3, 28), "Edit user defined characters");
  EXPECT_EQ(textAt(11, 54, 6), "Header");
  EXPECT_EQ(textAt(13, 3, 13), "Change colors");
  EXPECT_EQ(textAt(13, 54, 9), "T-printer");
  EXPECT_EQ(textAt(15, 3, 13), "Printer Setup");
  EXPECT_EQ(textAt(15, 54, 13), "New copy date");
  EXPECT_EQ(textAt(17, 3, 14), "[Esc] to leave");
  EXPECT_EQ(textAt(17, 54, 10), "LineLenght");
  // Hot keys in the highlight colour, the rest in the menu colour.
  const uint8_t hl = settings.colorHighlight;
  // Pairs are row, then column. A hot key need not be the first letter: "Printer Setup" starts at
  // column 3 and its S stands at 3 + 8 = 11, so column 3 of that row keeps the menu colour.
  const int hot[][2] = {{9, 3}, {9, 54}, {11, 3}, {11, 54}, {13, 3}, {13, 54}, {15, 11}, {15, 54}, {17, 54}};
  for (const auto& c : hot) EXPECT_EQ(harnessAttr(c[0], c[1]), hl) << c[0] << "," << c[1];
  EXPECT_EQ(harnessAttr(15, 3), menuColor);
  EXPECT_EQ(harnessAttr(9, 4), menuColor);
  EXPECT_EQ(harnessAttr(17, 3), menuColor);
  // Values.
  EXPECT_EQ(textAt(9, 20, 21), "IBM Box Graphics     ");
  EXPECT_EQ(textAt(9, 65, 3), "PM1");
  // The field stores "header off", so 0 reads ON. Both words are padded to five cells, which lets
  // one overwrite the other completely.
  EXPECT_EQ(textAt(11, 64, 5), " ON  ");
  EXPECT_EQ(textAt(13, 64, 8), "Parallel");
  EXPECT_EQ(textAt(15, 67, 5), " OFF ");
  // 0xDA and 0xD9 are the top left and bottom right single-line corners of code page 437: the
  // sample box spans rows 9 to 13, columns 44 to 48.
  EXPECT_EQ(harnessChar(9, 44), 0xDA);
  EXPECT_EQ(harnessChar(13, 48), 0xD9);
  // The frame in the highlight colour.
  EXPECT_EQ(harnessChar(18, 72), 0xBC);
  EXPECT_EQ(harnessAttr(18, 72), hl);
  EXPECT_EQ(harnessAttr(12, 1), hl);
}

TEST_F(DefaultSettingsTest, PrintModeStepsRoundFromOne) {
  const char* shown[] = {"PM2", "PM3", "PM0", "PM1"};
  for (int presses = 1; presses <= 4; ++presses) {
    SCOPED_TRACE(presses);
    settings.printMode = 1;
    // The previous round stopped with its screen still open, so the stack has to be emptied before
    // the next one.
    windowStackReset();
    for (int i = 0; i < presses; ++i) harnessText("p");
    EXPECT_TRUE(stopsWaiting(runScreen));
    EXPECT_EQ(textAt(9, 65, 3), shown[presses - 1]);
    // Three presses from 1 give (1 + 3) % 4 = 0, the wrap from PM3 to PM0.
    EXPECT_EQ(settings.printMode, (1 + presses) % 4);
  }
}

TEST_F(DefaultSettingsTest, TogglesAreShownAtOnce) {
  // No key follows the last toggle, so the new texts must be on the screen before the next wait.
  harnessText("htb");
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(settings.headerOff, 1);
  EXPECT_EQ(settings.printerSerial, 1);
  EXPECT_EQ(settings.userBoxOn, 1);
  EXPECT_EQ(textAt(11, 64, 5), " OFF ");
  EXPECT_EQ(textAt(13, 64, 8), "Serial  ");
  EXPECT_EQ(textAt(9, 20, 21), "User Defined Graphics");
  EXPECT_EQ(textAt(9, 44, 5), "+-+-+");
  EXPECT_EQ(textAt(15, 44, 5), "#####");
}

TEST_F(DefaultSettingsTest, BoxGraphicsBackToIbmRemovesTheReplacementRow) {
  harnessText("bb");
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(settings.userBoxOn, 0);
  EXPECT_EQ(textAt(9, 20, 21), "IBM Box Graphics     ");
  EXPECT_EQ(textAt(15, 44, 5), "     ");
}

TEST_F(DefaultSettingsTest, NewCopyDateCautionOnceThenStoredAsOne) {
  harnessText("n");
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(textAt(15, 67, 5), " ON  ");
  EXPECT_EQ(textAt(21, 22, 43), "CAUTION: unconventional setup. Press a key.");
  EXPECT_EQ(harnessAttr(21, 22), settings.colorCursor);
  EXPECT_EQ(harnessChar(20, 20), 0xC9);
  // 2 marks "on, caution not yet answered"; the key that dismisses the box turns it into 1.
  EXPECT_EQ(settings.newCopyDate, 2);
}

TEST_F(DefaultSettingsTest, NewCopyDateOffAgainWithoutABox) {
  // The first n switches on and opens the caution, x answers it, and the second n switches off.
  harnessText("nxn");
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(textAt(15, 67, 5), " OFF ");
  EXPECT_NE(textAt(21, 22, 8), "CAUTION:");
  EXPECT_EQ(settings.newCopyDate, 0);
  EXPECT_EQ(windowDepth(), 1);
}

TEST_F(DefaultSettingsTest, NewCopyDateOnStaysOnAfterTheCaution) {
  harnessText("n");
  harnessText("x");
  harnessKey(keyEsc);
  defaultSettings();
  EXPECT_EQ(settings.newCopyDate, 1);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(DefaultSettingsTest, StoredTwoShowsTheCautionAtTheFirstDrawing) {
  settings.newCopyDate = 2;
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(textAt(21, 22, 8), "CAUTION:");
  // The first run stopped inside the caution without an answer; the x queued next answers it in
  // the second run.
  windowStackReset();
  harnessKey('x');
  EXPECT_TRUE(stopsWaiting(runScreen));
  EXPECT_EQ(settings.newCopyDate, 1);
  EXPECT_EQ(textAt(15, 67, 5), " ON  ");
}

TEST_F(DefaultSettingsTest, SubDialogsOpenFromTheirKeys) {
  harnessText("l");
  entry("70");
  entry("4");
  harnessText("e");
  entry("*");
  harnessKey(keyEsc);
  harnessText("s");
  harnessText("i");
  entry("27");
  // An Enter with nothing typed ends the code after its single byte 27, and 0xFF is stored behind
  // it as the end mark.
  harnessKey(keyEnter);
  harnessKey(keyEsc);  // the code editor
  harnessKey(keyEsc);  // the settings screen
  defaultSettings();
  EXPECT_EQ(settings.pageLength, 70);
  EXPECT_EQ(settings.skipLines, 4);
  EXPECT_EQ(settings.userBoxChars[0], '*');
  EXPECT_EQ(settings.codeInit[0], 27);
  EXPECT_EQ(settings.codeInit[1], 0xFF);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(DefaultSettingsTest, RightClickCloses) {
  // harnessClick takes the column before the row, the reverse of textAt.
  harnessClick(30, 12, 2);
  defaultSettings();
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(SetMenuTest, MenuItemsAndItemBox) {
  EXPECT_TRUE(stopsWaiting([] { setMenu(); }));
  EXPECT_EQ(textAt(6, 55, 11), "[S]ettings ");
  EXPECT_EQ(textAt(8, 55, 11), "[Esc] Abort");
  // The two corners leave columns 55 to 60 blank between them, so the frame is open there.
  EXPECT_EQ(harnessChar(4, 54), 0xBC);
  EXPECT_EQ(harnessChar(4, 61), 0xC8);
  EXPECT_EQ(textAt(4, 55, 6), "      ");
  EXPECT_EQ(harnessAttr(6, 51), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(6, 69), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(8, 51), menuColor);
  EXPECT_EQ(topItem, 7);
}

TEST_F(SetMenuTest, EscClosesWithTopItemSeven) {
  harnessKey(keyEsc);
  setMenu();
  EXPECT_EQ(topItem, 7);
  EXPECT_EQ(refreshRequested, 0);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(SetMenuTest, LeftAndRightHandOverToTheNeighbours) {
  harnessKey(keyLeft);
  setMenu();
  EXPECT_EQ(topItem, 6);
  // topItem still holds 6 from the first call, yet the result is 8: the menu counts from its own
  // position, 7.
  harnessKey(keyRight);
  setMenu();
  EXPECT_EQ(topItem, 8);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(SetMenuTest, SettingsThenEscPutsTheBarBackOnTheFirstItem) {
  // Down leaves the bar on the Abort row before s opens the settings, so finding it on row 6
  // afterwards shows that it was moved back.
  keys({keyDown, 's', 'p', keyEsc});
  EXPECT_TRUE(stopsWaiting([] { setMenu(); }));
  EXPECT_EQ(settings.printMode, 2);
  EXPECT_EQ(windowDepth(), 1);
  EXPECT_EQ(harnessAttr(6, 51), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(8, 51), menuColor);
}

TEST_F(SetMenuTest, EnterOnTheAbortItemCloses) {
  keys({keyDown, keyEnter});
  setMenu();
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_EQ(topItem, 7);
}

TEST_F(SetMenuTest, ColourChangeClosesTheMenuAndAsksForARebuild) {
  // One Esc is the last key, with none for the settings screen or the menu: after a colour change
  // both must close by themselves.
  keys({'s', 'c', 'm', keyRight, keyEnter, keyEsc});
  setMenu();
  EXPECT_EQ(settings.colorMark, 0x01);
  EXPECT_EQ(refreshRequested, 1);
  EXPECT_EQ(topItem, 7);
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

}  // namespace
