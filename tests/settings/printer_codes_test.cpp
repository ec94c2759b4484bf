/*
 * Two ways of filling the printer code slots are tested. A slot holds byte codes followed by 0xFF
 * as the end mark. choosePrinterModel copies four strings of the chosen model, derives the End
 * code from the Initialize string and asks for a rescan; printerCodeEditor lets the user type the
 * codes of one slot in decimal from an overview screen. Most comparisons stop at the mark, since
 * bytes behind it may be left over from earlier contents, and some tests check exactly those
 * bytes.
 */
#include "dialog_fixture.h"
#include "settings/printer_models.h"

namespace {

// An int, so that it can stand in the int lists given to bytes(), which narrows each value to a
// char.
constexpr int FF = 0xFF;

class PrinterModelTest : public DialogTest {};
class CodeEditorTest : public DialogTest {};

// The expected strings include the end mark, so a slot that runs on past its last code does not
// match.
struct ModelCase {
  char key;
  std::string init, pica, nlq, compress, end;
};

// The slot starts with `codes`; the rest of the slot is not part of the comparison.
std::string head(const uint8_t* slot, size_t n) {
  // Codes can be 0, as in 27 73 0, so the length has to be given; reading up to a zero would cut
  // such a slot short.
  return std::string(reinterpret_cast<const char*>(slot), n);
}

TEST_F(PrinterModelTest, ChosenModelFillsTheFourSlotsAndTheEndCode) {
  const ModelCase cases[] = {
      {'3', bytes({27, 64, FF}), bytes({27, 18, FF}), bytes({27, 120, 1, FF}), bytes({27, 15, FF}),
       bytes({27, 64, FF})},
      // The Nec's set begins with 28 64, not the reset command: no End code.
      {'9', bytes({28, 64, 27, 54, FF}), bytes({18, 27, 80, FF}), bytes({27, 120, 1, FF}),
       bytes({15, FF}), bytes({FF})},
      {'1', bytes({FF}), bytes({FF}), bytes({FF}), bytes({FF}), bytes({FF})},
      // Letters choose in either case.
      {'h', bytes({FF}), bytes({27, 93, FF}), bytes({27, 42, 50, FF}), bytes({27, 42, 48, 27, 91, FF}),
       bytes({FF})},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Each round starts from the built-in settings, so codes left by the previous model cannot
    // satisfy the comparison.
    settings = builtInSettings;
    settings.codeEnd[0] = 7;  // something to be replaced
    // The model table has nothing for this slot, so 99 must survive the choice.
    settings.codeSpecial[0] = 99;
    // Choosing a model raises this, so it is cleared to let each round prove its own request.
    rescanRequested = 0;
    harnessKey(keyF1);  // ignored
    harnessText(std::string(1, c.key).c_str());
    choosePrinterModel();
    EXPECT_EQ(head(settings.codeInit, c.init.size()), c.init);
    EXPECT_EQ(head(settings.codePica, c.pica.size()), c.pica);
    EXPECT_EQ(head(settings.codeNlq, c.nlq.size()), c.nlq);
    EXPECT_EQ(head(settings.codeCompress, c.compress.size()), c.compress);
    EXPECT_EQ(head(settings.codeEnd, c.end.size()), c.end);
    EXPECT_EQ(settings.codeFormFeed[0], 12);
    EXPECT_EQ(settings.codeSpecial[0], 99);
    EXPECT_EQ(rescanRequested, 1);
    EXPECT_EQ(windowDepth(), 0);
  }
}

// Every model of the F4 table, every slot: the codes in decimal as the printer manuals give them,
// and the End code that follows from the Initialize string.
TEST_F(PrinterModelTest, EveryModelLoadsItsOwnCodes) {
  // The lists refer to arrays whose lifetime is tied to `models` by its brace initialization. A
  // copy of a Model kept after `models` is gone would refer to dead storage.
  struct Model {
    char key;
    std::initializer_list<int> init, pica, nlq, compress;
  };
  const Model models[] = {
      {'1', {}, {}, {}, {}},
      {'2', {27, 64, 27, 7}, {18, 27, 73, 0}, {27, 73, 2}, {27, 15}},
      {'3', {27, 64}, {27, 18}, {27, 120, 1}, {27, 15}},
      {'4', {27, 64}, {18}, {27, 71}, {15}},
      {'5', {27, 64}, {18, 27, 73, 0}, {27, 73, 2}, {15}},
      {'6', {27, 64, 27, 116, 1}, {27, 80}, {27, 120, 1}, {27, 15}},
      {'7', {27, 55}, {18, 27, 72}, {27, 71}, {15}},
      {'8', {27, 55}, {18, 27, 73, 0}, {27, 73, 2}, {15}},
      {'9', {28, 64, 27, 54}, {18, 27, 80}, {27, 120, 1}, {15}},
      {'A', {28, 64}, {18, 27, 80}, {27, 120, 1}, {15}},
      {'B', {24}, {30, 27, 48}, {27, 49}, {29}},
      {'C', {27, 64, 27, 55}, {27, 80}, {27, 110}, {27, 15}},
      {'D', {27, 109, 2}, {18, 27, 120, 0}, {27, 120, 1}, {27, 15}},
      {'E', {27, 64, 26, 50}, {18, 27, 120, 0}, {27, 120, 1}, {15}},
      {'F', {}, {27, 19}, {27, 18}, {27, 20}},
      {'G', {}, {27, 18}, {27, 73, 2}, {27, 15}},
      {'H', {}, {27, 93}, {27, 42, 50}, {27, 42, 48, 27, 91}},
      {'I', {27, 64, 27, 55}, {27, 120, 0, 18}, {27, 120, 1}, {15}},
  };
  // The string of a slot as the table gives it: its codes, then the end mark.
  auto ended = [](std::initializer_list<int> codes) {
    // An empty list becomes a lone FF, which is how a slot without codes is stored.
    std::string s;
    for (int c : codes) s.push_back(static_cast<char>(c));
    s.push_back(static_cast<char>(FF));
    return s;
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.key);
    settings = builtInSettings;
    // 0xEE is neither an end mark nor a code in the table, so a slot the dialog failed to write
    // cannot pass by accident.
    for (uint8_t* slot : {settings.codeInit, settings.codePica, settings.codeNlq,
                          settings.codeCompress, settings.codeEnd})
      std::memset(slot, 0xEE, kCodeSlotBytes);
    harnessText(std::string(1, m.key).c_str());
    choosePrinterModel();
    const std::string init = ended(m.init);
    EXPECT_EQ(head(settings.codeInit, init.size()), init);
    EXPECT_EQ(head(settings.codePica, ended(m.pica).size()), ended(m.pica));
    EXPECT_EQ(head(settings.codeNlq, ended(m.nlq).size()), ended(m.nlq));
    EXPECT_EQ(head(settings.codeCompress, ended(m.compress).size()), ended(m.compress));
    // init already includes its FF, so a size above 2 means at least two codes and makes both
    // index reads valid. Model 2 starts with 27 64 27 7 and gets 27 64 as End code, not the whole
    // string; model 7 starts with 27 55 and gets an empty slot.
    const bool resets = init.size() > 2 && init[0] == 27 && init[1] == 64;
    EXPECT_EQ(head(settings.codeEnd, resets ? 3 : 1), resets ? bytes({27, 64, FF}) : bytes({FF}));
    EXPECT_EQ(settings.codeFormFeed[0], 12);
  }
}

TEST_F(PrinterModelTest, BytesAfterTheCopiedEndMarkKeepTheirValues) {
  // The slot starts as 40, 41, 42, 43 and so on. Copying 18 and the mark overwrites the first two
  // bytes, so 42 and 43 remain.
  for (int i = 0; i < kCodeSlotBytes; ++i) settings.codePica[i] = static_cast<uint8_t>(40 + i);
  harnessText("4");  // Pica 18
  choosePrinterModel();
  EXPECT_EQ(head(settings.codePica, 4), bytes({18, FF, 42, 43}));
}

TEST_F(PrinterModelTest, EscChangesNothingButAsksForARescan) {
  // A copy of the whole record is compared afterwards, so a stray write to any setting would be
  // noticed.
  const SettingsRecord before = settings;
  // None of these keys names a model: the list runs from 1 to 9 and from A to I, in either case.
  // They must leave the dialog waiting until Esc.
  harnessText("xJ0");
  harnessKey(keyEsc);
  choosePrinterModel();
  EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
  EXPECT_EQ(rescanRequested, 1);
}

TEST_F(PrinterModelTest, ListsTheModelsFromRowTwo) {
  EXPECT_TRUE(stopsWaiting([] { choosePrinterModel(); }));
  EXPECT_EQ(textAt(2, 2, 53), "Choose number of printer to install.   [Esc] to Exit.");
  EXPECT_EQ(textAt(4, 2, 12), " 1. Generic ");
  EXPECT_EQ(textAt(4, 14, 11), std::string(11, '\xAF'));
  EXPECT_EQ(textAt(4, 25, 16), " Default setting");
  EXPECT_EQ(textAt(9, 2, 29), " 6. Epson 4000  ActionPrinter");
  EXPECT_EQ(textAt(18, 2, 33), " F. Tandy DMP 130A     Tandy mode");
  EXPECT_EQ(textAt(21, 2, 24), " I. Citezen MSP 20/40/50");
  EXPECT_EQ(harnessChar(0, 0), 0xC9);
  EXPECT_EQ(harnessChar(24, 79), 0xBC);
}

// Opens the editor, runs the slot keys and entries, and leaves with Esc.
void runEditor() { printerCodeEditor(); }

TEST_F(CodeEditorTest, TwoCodesAndAnEmptyEntryEndTheSlot) {
  harnessText("i");
  entry("27");
  entry("64");
  // The empty entry closes the entry window, so the editor runs out of input in the overview.
  harnessKey(keyEnter);
  EXPECT_TRUE(stopsWaiting(runEditor));
  EXPECT_EQ(head(settings.codeInit, 3), bytes({27, 64, FF}));
  EXPECT_EQ(textAt(10, 49, 8), " 27  64 ");
  // A code takes four columns, three for the right-aligned number and one blank. Two codes fill
  // 49-56, and the other 22 columns of the field must be blank so that no older, longer slot shows
  // through.
  EXPECT_EQ(textAt(10, 57, 22), std::string(22, ' '));
  EXPECT_EQ(windowDepth(), 1);  // the entry window is closed, the overview stays
}

TEST_F(CodeEditorTest, OverviewScreen) {
  settings.codeFormFeed[1] = 27;  // 12 27
  EXPECT_TRUE(stopsWaiting(runEditor));
  EXPECT_EQ(textAt(8, 3, 50), "PRESS HIGHLIGHTED LETTER OF PRINTER CODE TO ADJUST");
  EXPECT_EQ(textAt(10, 3, 17), "Initialize code  ");
  // The highlighted letter is the key that opens the slot; the rest of the name stays in the
  // normal colour.
  EXPECT_EQ(harnessAttr(10, 3), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(10, 4), settings.colorNormal);
  EXPECT_EQ(harnessChar(10, 20), 0xF9);
  EXPECT_EQ(harnessChar(10, 38), 0xF9);
  EXPECT_EQ(harnessChar(11, 38), 0xFA);
  EXPECT_EQ(textAt(11, 3, 24), "FormFeed  ( usually 12) ");
  EXPECT_EQ(textAt(16, 3, 9), "End code ");
  for (int row = 10; row <= 16; ++row) EXPECT_EQ(textAt(row, 39, 8), " SET AS:") << row;
  EXPECT_EQ(textAt(11, 49, 8), " 12  27 ");
  EXPECT_EQ(harnessAttr(6, 0), menuColor);  // the frame in the menu colour
}

TEST_F(CodeEditorTest, EntryWindowTexts) {
  settings.codeNlq[0] = 27;
  settings.codeNlq[1] = 120;
  settings.codeNlq[2] = 1;
  // The mark limits what the entry window lists as the present contents, here three codes.
  settings.codeNlq[3] = FF;
  harnessText("n");
  EXPECT_TRUE(stopsWaiting(runEditor));
  // NLQ opens below its overview line: rows 16-22.
  EXPECT_EQ(harnessChar(16, 3), 0xC9);
  EXPECT_EQ(harnessChar(22, 69), 0xBC);
  EXPECT_EQ(textAt(17, 5, 12), " 27 120   1 ");
  EXPECT_EQ(textAt(18, 5, 64), "Enter code # 1     in decimal for:  NLQ                         ");
  EXPECT_EQ(textAt(21, 5, 34), "[Enter] on blank string when done.");
  EXPECT_EQ(textAt(22, 5, 45), "Enter 255 as 1st code to Deselect code to prn");
  EXPECT_EQ(harnessAttr(18, 5), settings.colorHighlight);
  EXPECT_EQ(harnessCursorRow(), 19);
  EXPECT_EQ(harnessCursorCol(), 5);
  EXPECT_TRUE(harnessCursorVisible());
}

TEST_F(CodeEditorTest, TwoFiftyFiveFirstEmptiesTheSlot) {
  settings.codeSpecial[0] = 27;
  settings.codeSpecial[1] = FF;
  harnessText("s");
  // 255 is the end mark itself, so storing it as the first code leaves an empty slot; the old 27
  // is gone.
  entry("255");
  harnessKey(keyEnter);
  harnessKey(keyEsc);
  printerCodeEditor();
  EXPECT_EQ(settings.codeSpecial[0], FF);
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(CodeEditorTest, NineCodesEndTheEntryByThemselves) {
  // The fill shows how far the entry writes: nine codes go to bytes 0-8, the mark to byte 9, and
  // byte 10 keeps 0xEE.
  for (int i = 0; i < kCodeSlotBytes; ++i) settings.codeEnd[i] = 0xEE;
  harnessText("e");
  for (const char* code : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) entry(code);
  EXPECT_TRUE(stopsWaiting(runEditor));  // back in the overview, not in a tenth entry
  EXPECT_EQ(windowDepth(), 1);
  EXPECT_EQ(slotBytes(settings.codeEnd), bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, FF, 0xEE}));
  // Seven codes are shown.
  EXPECT_EQ(textAt(16, 49, 30), "  1   2   3   4   5   6   7   ");
}

TEST_F(CodeEditorTest, ValueAboveTwoFiftyFiveBeepsAndEndsAfterTheFirstCode) {
  harnessText("p");
  entry("27");
  // Unlike a non-digit, a number above 255 is not asked for again: the entry closes and the code
  // accepted before it stays.
  entry("300");
  EXPECT_TRUE(stopsWaiting(runEditor));
  EXPECT_EQ(head(settings.codePica, 2), bytes({27, FF}));
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(windowDepth(), 1);
}

TEST_F(CodeEditorTest, FirstCodeAboveTwoFiftyFiveLeavesTheSlot) {
  settings.codePica[0] = 18;
  harnessText("p");
  entry("256");
  // One Esc is enough to leave the editor because the refused code has already closed the entry
  // window. Were it still open, Esc would close just that window and the overview would run out of
  // input.
  harnessKey(keyEsc);
  printerCodeEditor();
  EXPECT_EQ(head(settings.codePica, 2), bytes({18, FF}));
  EXPECT_EQ(harnessBeeps(), 1);
}

TEST_F(CodeEditorTest, EscAfterOneNewCodeKeepsTheOldTail) {
  // The old slot is longer than what is typed, so it shows whether Esc cuts it.
  const int old[] = {27, 64, 1, FF};
  for (int i = 0; i < 4; ++i) settings.codeCompress[i] = static_cast<uint8_t>(old[i]);
  harnessText("c");
  entry("15");
  harnessKey(keyEsc);
  EXPECT_TRUE(stopsWaiting(runEditor));
  // 15 was stored in byte 0 as soon as it was accepted. Esc writes no end mark behind it, so 64
  // and 1 are still part of the slot.
  EXPECT_EQ(head(settings.codeCompress, 4), bytes({15, 64, 1, FF}));
  // The overview shows what the slot now holds.
  EXPECT_EQ(textAt(14, 49, 12), " 15  64   1 ");
}

TEST_F(CodeEditorTest, NonDigitBeepsAndAsksTheSameCodeAgain) {
  harnessText("i");
  entry("1A");
  EXPECT_TRUE(stopsWaiting(runEditor));
  EXPECT_EQ(harnessBeeps(), 1);
  // The window opens higher for Initialize than for NLQ: the prompt is on row 13 instead of 18,
  // and the field is on the row below it.
  EXPECT_EQ(textAt(13, 5, 14), "Enter code # 1");
  EXPECT_EQ(textAt(14, 5, 10), std::string(10, ' '));  // the field is empty again
  EXPECT_EQ(settings.codeInit[0], FF);
}

TEST_F(CodeEditorTest, EachAcceptedCodeIsEchoedAndCounted) {
  harnessText("i");
  entry("27");
  entry("7");
  EXPECT_TRUE(stopsWaiting(runEditor));
  // The number is that of the code being asked for, so it reads 3 after two accepted codes.
  EXPECT_EQ(textAt(13, 5, 14), "Enter code # 3");
  EXPECT_EQ(textAt(15, 5, 8), " 27    7");  // echoes five columns apart
  // The entry is still open here, so both codes reached the slot without waiting for its end.
  EXPECT_EQ(head(settings.codeInit, 3), bytes({27, 7, FF}));  // the third byte was FF before
}

TEST_F(CodeEditorTest, RightClickEndsTheEditor) {
  // No key follows the click. If it did not end the editor, the empty queue would throw and fail
  // the test.
  harnessClick(10, 10, 2);
  printerCodeEditor();
  EXPECT_EQ(windowDepth(), 0);
}

}  // namespace
