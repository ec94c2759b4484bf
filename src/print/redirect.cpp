// Redirect>file: a cleaned copy of the file under the cursor written into a new plain text
// file, with the print mode's character treatment and none of the page work.
#include "print/redirect.h"

#include <cstring>

#include "browser/listing.h"
#include "console/layout.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/main_frame.h"
#include "console/messages.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/text_charset.h"
#include "print/page_formatter.h"
#include "settings/settings_record.h"

namespace {

constexpr uint16_t kHalfBuffer = kFileBufferBytes / 2;  // 11,400 bytes of source a block
// The cleaned bytes of a block are collected in the other half, which holds a whole block even
// when nothing is dropped.
uint8_t* const kConverted = listArea.fileBuffer + kHalfBuffer;
constexpr uint8_t kAttrAlarm = 0x4E;                   // yellow on red
constexpr uint8_t kAttrSourceError = 0x40;             // black on red


LineBuffer targetEntry;
char targetName[kPathFieldMost + 1];
// The target is a new name, and whether any byte of the new content was written yet.
uint8_t targetIsNew;
uint8_t anyWritten;


const char kRedirectText[] =
    "\r"
    "\r"
    " [R]edirect to an ASCII file\r"
    "\r"
    " [ 0] [ 1] [ 2] [ 3]   Changes Pmode\r"
    "\r"
    " [B]\r"
    "\r"
    " [Esc]            Abort";

const PullDownMenu kRedirectMenu = {
    4,        // number
    20, 58,   // frame columns
    16,       // bottom row
    8,        // first item row
    21,       // text column
    4,        // items
    nullptr,
    "R B ",   // hot keys: R redirect, B box characters
    kRedirectText,
    6,        // text row
    pullDownPassKeys,
    0,
    160, 456, 64, 112,
};

// The print-mode cells (two each at columns 23, 28, 33, 38 of row 10), the current one in the
// normal colour, and the box-character name on row 12.
void showRedirectOptions() {
  const uint8_t mode = settings.printMode;
  for (uint8_t m = 0; m < 4; ++m) {
    const uint8_t col = static_cast<uint8_t>(23 + 5 * m);
    const uint8_t colour = (m == mode) ? settings.colorNormal : menuColor;
    recolorCell(10, col, colour);
    recolorCell(10, static_cast<uint8_t>(col + 1), colour);
  }
  const uint8_t savedAttr = console.attr;
  console.attr = menuColor;
  moveTo(12, 27);
  printText(settings.userBoxOn ? "User Defined Box Graphics" : "IBM Box Graphics         ");
  console.attr = savedAttr;
}

void setRedirectMode(uint8_t mode) {
  settings.printMode = mode;
  drawStatusBar();
  showRedirectOptions();
}


// The name of the file an overwrite would replace, on its row of the question's window, and
// what the file is now: the overwrite replaces that file or nothing.
void showReplacedName(uint8_t row, uint8_t col, uint8_t room, FileIdentity* asked) {
  static std::string found;
  if (dosIdentifyFile(targetName, asked, &found) != dosOk) found = targetName;
  hostNameMiddleAt(row, col, found.c_str(), room);
}

// The target could not be made: the fixed text at its place in the question's window (access
// denied reads as a write-protected disk or a full directory), drawn clean over the question in
// a frame of its own, and the system's reason on the free rows below the text, until a key or a
// click.
void showCreateError(uint16_t error) {
  const uint8_t savedAttr = console.attr;
  const char* reason = dosReasonFor(error);
  openFailureBox({12, 7, 14, 40, settings.colorNormal, settings.colorNormal, true, 13, 8, "", 14, reason});
  textIn(13, 8, kAttrAlarm, error == dosErrAccessDenied ? kMsgWriteProtect : kMsgWriteError);
  beep();
  if (reason[0]) {
    waitRelease();
    waitKeyOrClick();
    waitRelease();
  } else {
    pause(25);
  }
  closeWindow();
  console.attr = savedAttr;
}

// The source file: "File not found!  Press a key" on the last two rows, the system's reason on
// the last one.
void showSourceError(uint16_t error) {
  const uint8_t savedAttr = console.attr;
  const uint8_t top = static_cast<uint8_t>(layout.lastRow - 1);
  openFailureBox({top, 0, layout.lastRow, layout.lastCol, kAttrSourceError, kAttrSourceError, false, top, 1,
                  kMsgFileNotFound, layout.lastRow, dosReasonFor(error)});
  beep();
  waitKeyOrClick();
  closeWindow();
  console.attr = savedAttr;
}

enum WriteResult : uint8_t { writeOk, writeFailed, writeDiskFull };

// A write that failed on the way, in its own window, the reason on the row it gains.
void showWriteError(uint16_t error) {
  const uint8_t savedAttr = console.attr;
  openFailureBox({10, 5, 12, 75, kAttrAlarm, kAttrAlarm, true, 11, 7, kMsgWriteError, 12, dosReasonFor(error)});
  beep();
  waitRelease();
  waitKeyOrClick();
  waitRelease();
  closeWindow();
  console.attr = savedAttr;
}

// Writes the bytes that passed. On a full disk the target is closed here: the new content is
// dropped, an existing target keeps its old content, and a new name is left absent.
WriteResult writeConverted(uint16_t target, uint16_t count) {
  if (count == 0) return writeOk;
  uint16_t written = 0;
  const uint16_t error = dosWrite(target, kConverted, count, &written);
  const uint8_t savedAttr = console.attr;
  if (error != dosOk) {
    showWriteError(error);
    return writeFailed;
  }
  if (written > 0) anyWritten = 1;
  if (written >= count) return writeOk;

  // The disk is full.
  dosClose(target);
  openFramedWindow(8, 24, 10, 56, settings.colorMark, settings.colorMark);
  textIn(9, 26, settings.colorMark, kMsgDiskFull);
  beep();
  bool deleting = false;
  if (targetIsNew && !anyWritten) {
    // The new file that got nothing is not kept.
    deleting = true;
    openFramedWindow(10, 5, 12, 75, kAttrAlarm, kAttrAlarm);
    moveTo(11, 7);
    console.attr = kAttrAlarm;
    printText(" DELETING FILE ...");
    nameMiddleAt(11, console.cursorCol, targetName, static_cast<uint8_t>(75 - console.cursorCol));
    beep();
  }
  pause(15);
  waitKeyOrClick();
  if (deleting) closeWindow();
  closeWindow();
  console.attr = savedAttr;
  return writeDiskFull;
}

}  // namespace

Conversion startConversion() {
  Conversion c;
  c.mode = settings.printMode > 3 ? 1 : settings.printMode;
  c.filter = settings.filterControls != 0;
  c.boxOn = settings.userBoxOn != 0;
  c.charset = charsetSetting();
  return c;
}

namespace {

// From in[i] on: the bytes from 0x20 up, copied to out unchanged, eight at a time while none of
// them is lower. Returns how many; `ink` tells whether one of them was not a blank.
inline uint16_t copyPrintableRun(const uint8_t* in, uint16_t i, uint16_t count, uint8_t* out, bool* ink) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  uint16_t j = i;
  bool inked = false;
  for (; j + 8 <= count; j += 8) {
    uint64_t w;
    std::memcpy(&w, in + j, 8);
    if (((w - kBlanks) & ~w & 0x8080808080808080ULL) != 0) break;  // a byte below 0x20
    std::memcpy(out + (j - i), &w, 8);
    inked |= w != kBlanks;
  }
  for (; j < count && in[j] >= 0x20; ++j) {
    out[j - i] = in[j];
    inked |= in[j] != ' ';
  }
  *ink = inked;
  return static_cast<uint16_t>(j - i);
}

}  // namespace

namespace {

// `boxOn`: bytes from 0x7F up become the user's box characters (clear for a block translated
// already).
uint16_t convertBlockAs(Conversion& c, const uint8_t* in, uint16_t count, uint8_t* out, bool boxOn) {
  // The conversion's state is taken into locals: the output bytes may alias anything, and would
  // otherwise make every byte read it again.
  const PrintModeRules& rules = modeRules(c.mode);
  const bool filter = c.filter != 0;
  uint16_t i = 0;
  uint16_t n = 0;
  bool ink = false;
  if (c.dropNextLF) {
    // The carriage return that ended the last block was dropped: its line feed goes with it.
    c.dropNextLF = 0;
    if (count > 0 && in[0] == 0x0A) {
      c.lastWasCR = 0;
      i = 1;
    }
  }
  if (!rules.squeeze) {
    const bool dropControls = rules.filtered && filter;
    while (i < count) {
      if (!boxOn) {
        const uint16_t run = copyPrintableRun(in, i, count, out + n, &ink);
        n = static_cast<uint16_t>(n + run);
        i = static_cast<uint16_t>(i + run);
        if (i == count) break;
      }
      uint8_t b = in[i++];
      if (b >= 0x7F && boxOn) b = translateBox(b);
      if (b < 32 && dropControls && b != 0x09 && b != 0x0A && b != 0x0D) continue;
      out[n++] = b;
    }
    return n;
  }
  const uint8_t squeezeLimit = rules.squeeze;
  uint8_t run = c.blankRun;
  bool wasCR = c.lastWasCR != 0;
  while (i < count) {
    if (!boxOn) {
      // Blanks and ink pass as they are; an inked byte ends a run of empty lines.
      const uint16_t length = copyPrintableRun(in, i, count, out + n, &ink);
      if (length != 0) {
        n = static_cast<uint16_t>(n + length);
        i = static_cast<uint16_t>(i + length);
        if (ink) run = 0;
        wasCR = false;
        continue;
      }
    }
    uint8_t b = in[i];
    if (b >= 0x7F && boxOn) b = translateBox(b);
    if (b > 0x20) {  // ink
      run = 0;
      wasCR = false;
      out[n++] = b;
      ++i;
      continue;
    }
    if (b == 0x0C) {
      wasCR = false;
      ++i;
      continue;
    }
    const bool lineEnd = b == 0x0D || (b == 0x0A && !wasCR);
    wasCR = b == 0x0D;
    if (lineEnd) {
      // A carriage return ends a line; so does a line feed of its own (Unix line ends).
      if (run < 0xFF) ++run;
      if (run > squeezeLimit) {
        if (b == 0x0D) {
          // The line feed after a dropped carriage return is dropped with it, in this block or
          // at the start of the next one.
          if (i + 1 < count) {
            if (in[i + 1] == 0x0A) {
              ++i;
              wasCR = false;
            }
          } else {
            c.dropNextLF = 1;
          }
        }
        ++i;
        continue;
      }
    } else if (b != 0x0A && b != ' ') {
      run = 0;
    }
    ++i;
    if (b < 32 && b != 0x09 && b != 0x0A && b != 0x0D && filter) continue;
    out[n++] = b;
  }
  c.blankRun = run;
  c.lastWasCR = wasCR;
  return n;
}

}  // namespace

uint16_t convertBlock(Conversion& c, const uint8_t* in, uint16_t count, uint8_t* out) {
  return convertBlockAs(c, in, count, out, c.boxOn != 0);
}

namespace {

// A UTF-8 source with box characters on, one block of whole characters: each character becomes its
// user box character, in place (never longer). Returns the new length.
uint16_t boxCharactersInPlace(uint8_t* p, uint16_t count) {
  Utf8Decoder d{};
  uint16_t n = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t b = p[i];
    if (b < 0x80 && d.need == 0) {
      p[n++] = translateBox(b);
      continue;
    }
    char32_t cp = 0;
    const uint8_t step = utf8Step(d, b, &cp);
    if (step == utf8More) continue;
    p[n++] = settings.userBoxChars[step == utf8Character ? boxSlotOfCharacter(cp) : 11];
    if (step == utf8InvalidThen) --i;  // the byte that broke the sequence, on its own
  }
  if (d.need != 0) p[n++] = settings.userBoxChars[11];  // the file ends inside a character
  return n;
}

// The converted bytes from 0x80 up (user box characters) as UTF-8, in place from the end.
uint16_t userCharactersAsUtf8(uint8_t* p, uint16_t count) {
  uint8_t one[3];
  uint16_t length = 0;
  for (uint16_t i = 0; i < count; ++i) length = static_cast<uint16_t>(length + cp437ToUtf8Text(p + i, 1, one));
  uint16_t at = length;
  for (uint16_t i = count; i-- > 0;) {
    const size_t n = cp437ToUtf8Text(p + i, 1, one);
    at = static_cast<uint16_t>(at - n);
    std::memcpy(p + at, one, n);
  }
  return length;
}

// The charset of the rest of the source from its first byte from 0x80 up, read ahead in the
// converted half (free until the block is converted); the source's position is kept.
uint8_t charsetAhead(uint16_t source) {
  uint64_t here = 0;
  if (dosSeek(source, 0, 1, &here) != dosOk) return charsetUndecided;
  uint8_t found = charsetUndecided;
  for (;;) {
    uint16_t got = 0;
    if (dosRead(source, kConverted, kHalfBuffer, &got) != dosOk || got == 0) break;
    bool high = false;
    for (uint16_t i = 0; i < got && !high; ++i) high = kConverted[i] >= 0x80;
    if (high) {
      found = charsetAfterBlock(charsetUndecided, source, kConverted, got);
      break;
    }
  }
  uint64_t back = 0;
  dosSeek(source, static_cast<int64_t>(here), 0, &back);
  return found;
}

// A block just read from the source: decides the source's charset; a UTF-8 block with box
// characters on is cut to whole characters and translated (`wide`: some user character is from
// 0x80 up). Returns the block's new length.
uint16_t redirectSourceBlock(Conversion& c, uint16_t source, uint16_t got, uint16_t wanted, uint8_t* block, bool* wide) {
  *wide = false;
  c.charset = charsetAfterBlock(c.charset, source, block, got);
  if (c.charset == charsetUndecided && c.boxOn != 0 && std::memchr(block, 0x7F, got)) {
    // Only 0x7F of the ASCII bytes becomes a user character, which a UTF-8 target takes as
    // UTF-8: a block that holds one is written once the charset of the file is known.
    c.charset = charsetAhead(source);
  }
  if (c.charset != charsetUtf8 || c.boxOn == 0) return got;
  if (got == wanted) {
    // The block ends on a whole character: what it cuts off is read again with the next block.
    const uint16_t whole = static_cast<uint16_t>(utf8WholeLength(block, got));
    if (whole != 0 && whole != got) {
      uint64_t at = 0;
      dosSeek(source, static_cast<int64_t>(whole) - got, 1, &at);
      got = whole;
    }
  }
  for (uint8_t c : settings.userBoxChars) *wide = *wide || c >= 0x80;
  return boxCharactersInPlace(block, got);
}

uint16_t convertTranslatedBlock(Conversion& c, const uint8_t* in, uint16_t count, uint8_t* out, bool wide) {
  uint16_t n = convertBlockAs(c, in, count, out, false);  // translated already
  if (wide) n = userCharactersAsUtf8(out, n);
  return n;
}

}  // namespace

void notTextFileBox(const char* reason) { notTextFileWindow(reason); }

uint8_t redirectMenu() {
  nameUnderCursor();
  openPullDown(kRedirectMenu);
  showRedirectOptions();
  uint8_t result = 0;
  for (;;) {
    const uint8_t choice = pullDownChoice(kRedirectMenu);
    if (choice == pullDownEsc || choice == pullDownNeighbour) break;
    if (choice == pullDownKey) {
      const uint8_t ch = keyChar(pullDownKeyValue);
      if (ch >= '0' && ch <= '3') setRedirectMode(static_cast<uint8_t>(ch - '0'));
      continue;
    }
    if (choice == 1) {
      result = 1;
      break;
    }
    if (choice == 2) {
      setRedirectMode(settings.printMode >= 3 ? 0 : static_cast<uint8_t>(settings.printMode + 1));
    } else if (choice == 3) {
      toggleBoxGraphics();
      showRedirectOptions();
    } else {
      break;  // Abort
    }
  }
  closePullDown();
  return result;
}

void redirectFile() {
  rescanRequested = 0;
  nameUnderCursor();
  uint16_t attribute = 0;
  if (dosGetAttributes(currentFileName, &attribute) != dosOk) return;

  const uint8_t savedAttr = console.attr;
  const uint8_t savedRow = console.cursorRow, savedCol = console.cursorCol;
  const uint8_t savedLeft = console.winLeft, savedTop = console.winTop;
  const uint8_t savedRight = console.winRight, savedBottom = console.winBottom;

  openFramedWindow(9, 0, 12, 77, settings.colorNormal, settings.colorNormal);
  moveTo(9, 2);
  printText(" Enter Filename to Redirect: ");
  printText(currentFileName);
  printText(" > to:");
  console.attr = settings.colorToday;
  setPathField(targetEntry, 76);  // to the frame
  editFieldAt(11, 1, targetEntry);
  console.attr = settings.colorNormal;

  int windows = 1;
  if (targetEntry.count != lineCancelled && targetEntry.count != 0) {
    uint16_t n = 0;
    for (; n < targetEntry.count; ++n) targetName[n] = static_cast<char>(targetEntry.text[n]);
    targetName[n] = 0;

    bool go = true;
    uint16_t existing = 0;
    uint16_t handle = 0;
    targetIsNew = dosGetAttributes(targetName, &existing) == dosOk ? 0 : 1;
    const bool itself = !targetIsNew && dosSameFile(targetName, currentFileName);
    const bool asking = !targetIsNew && !itself;
    // The overwrite question has one row more, for the name of the file it would replace.
    openFramedWindow(12, 7, asking ? 15 : 14, 40, settings.colorNormal, settings.colorNormal);
    ++windows;
    anyWritten = 0;
    FileIdentity asked;
    if (itself) {
      // The target exists: never the source itself, however it is written.
      textIn(13, 10, kAttrAlarm, "Cannot copy file to itself!");
      beep();
      pause(15);
      waitKeyOrClick();
      go = false;
    } else if (asking) {
      moveTo(13, 9);
      printText(" File Exist!  Overwrite? (y/n)");
      showReplacedName(14, 8, 32, &asked);
      flushKeys();
      go = askYesNo() == 'Y';
    }
    // The source is opened before the target is made: a source that cannot be read leaves no
    // empty file behind. The new content is written beside the target and takes its place only
    // when complete, so a failed redirect never costs an existing file its contents.
    uint16_t source = 0;
    bool sourceOpened = false;
    uint16_t sourceError = dosOk;
    if (go) {
      sourceError = dosOpen(currentFileName, 0, &source);
      sourceOpened = sourceError == dosOk;
      if (sourceOpened) {
        // Only the file the question was about is replaced: one put under the name meanwhile is
        // refused, and the list is read again.
        const uint16_t error = dosCreateBeside(targetName, &handle, asking ? &asked : nullptr);
        if (error != dosOk) {
          dosClose(source);
          showCreateError(error);
          go = false;
        }
      }
    }
    if (go) {
      moveTo(13, 9);
      printText(" Saving file                  ");
      if (!sourceOpened) {
        showSourceError(sourceError);
      } else {
        Conversion conversion = startConversion();
        bool targetOpen = true;
        bool complete = false;
        for (;;) {
          uint16_t got = 0;
          if (const uint16_t readError = dosRead(source, listArea.fileBuffer, kHalfBuffer, &got)) {
            showSourceError(readError);
            break;
          }
          rescanRequested = 1;
          if (got == 0) {
            complete = true;
            break;
          }
          bool wide = false;
          const uint16_t length = redirectSourceBlock(conversion, source, got, kHalfBuffer, listArea.fileBuffer, &wide);
          WriteResult result = writeOk;
          if (conversion.charset != charsetUtf8 || conversion.boxOn == 0) {
            result = writeConverted(handle, convertBlock(conversion, listArea.fileBuffer, got, kConverted));
          } else {
            // UTF-8 with box characters: user characters from 0x80 up grow to three bytes each, so
            // the block goes out in thirds when there are such.
            const uint16_t piece = wide ? kHalfBuffer / 3 - 1 : length;
            for (uint16_t at = 0; at < length && result == writeOk; at = static_cast<uint16_t>(at + piece)) {
              const uint16_t n = static_cast<uint16_t>(length - at < piece ? length - at : piece);
              result = writeConverted(handle, convertTranslatedBlock(conversion, listArea.fileBuffer + at, n, kConverted, wide));
            }
          }
          if (result == writeDiskFull) targetOpen = false;
          if (result != writeOk) break;
        }
        dosClose(source);
        if (targetOpen) {
          if (!complete) dosClose(handle);
          else if (const uint16_t commitError = dosCommitFile(handle)) showWriteError(commitError);
        }
      }
    }
  }
  while (windows-- > 0) closeWindow();
  console.attr = savedAttr;
  console.winLeft = savedLeft;
  console.winTop = savedTop;
  console.winRight = savedRight;
  console.winBottom = savedBottom;
  console.cursorRow = savedRow;
  console.cursorCol = savedCol;
  locate();
}
