// Terminal bytes to BIOS key values, from the sequences real terminals send.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the decoder by feeding it terminal bytes with a time stamp and popping the events that
// come out. The helper drains the queue and returns the keys, silently dropping mouse events, so
// the mouse tests feed and pop for themselves. The decoder is passed by reference because it
// carries an unfinished sequence from one call to the next, until more bytes complete it or
// expire() is called with a late enough time. A table covers sequences that give a single key;
// separate tests cover timing, split and broken input, the forms of Alt, mode reports and the
// mouse.
std::vector<uint16_t> keysOf(KeyDecoder& d, const std::string& bytes, uint64_t now = 0) {
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now);
  std::vector<uint16_t> keys;
  InputEvent e;
  while (d.pop(&e)) {
    if (!e.isMouse) keys.push_back(e.key);
  }
  return keys;
}

// The terminal name serves just to label failures. The key has the scan code in its high byte and
// the character in its low byte, which is zero for keys such as the arrows.
struct Case {
  const char* terminal;
  std::string bytes;
  uint16_t key;
};

class KeySequences : public ::testing::TestWithParam<Case> {};

TEST_P(KeySequences, DecodeToTheBiosKey) {
  KeyDecoder d;
  const Case& c = GetParam();
  std::vector<uint16_t> keys = keysOf(d, c.bytes);
  // Must stop the test on a mismatch, since keys[0] does not exist when nothing was decoded.
  ASSERT_EQ(keys.size(), 1u) << c.terminal;
  EXPECT_EQ(keys[0], c.key) << c.terminal << " 0x" << std::hex << keys[0];
  EXPECT_FALSE(d.pending());
}

// Some literals are split, as in "\x1b" "a", because a hex escape takes in every hex digit after
// it and would swallow the letter. Characters beyond ASCII come out as their code page 437 byte
// with scan code 0: the UTF-8 bytes C3 A9 give 0x0082.
const Case kCases[] = {
    // xterm, normal and application cursor mode
    {"xterm", "\x1b[A", 0x4800},   {"xterm", "\x1bOA", 0x4800},   {"xterm", "\x1b[B", 0x5000},
    {"xterm", "\x1b[D", 0x4B00},   {"xterm", "\x1b[C", 0x4D00},   {"xterm", "\x1b[H", 0x4700},
    {"xterm", "\x1bOH", 0x4700},   {"xterm", "\x1b[F", 0x4F00},   {"xterm", "\x1bOF", 0x4F00},
    {"xterm", "\x1b[5~", 0x4900},  {"xterm", "\x1b[6~", 0x5100},  {"xterm", "\x1b[2~", 0x5200},
    {"xterm", "\x1b[3~", 0x5300},  {"xterm", "\x1bOP", 0x3B00},   {"xterm", "\x1bOQ", 0x3C00},
    {"xterm", "\x1bOR", 0x3D00},   {"xterm", "\x1bOS", 0x3E00},   {"xterm", "\x1b[15~", 0x3F00},
    {"xterm", "\x1b[17~", 0x4000}, {"xterm", "\x1b[18~", 0x4100}, {"xterm", "\x1b[19~", 0x4200},
    {"xterm", "\x1b[20~", 0x4300}, {"xterm", "\x1b[21~", 0x4400}, {"xterm", "\x1b[24~", 0x8600},
    {"xterm", "\x1b[1;5C", 0x7400}, {"xterm", "\x1b[1;5D", 0x7300}, {"xterm", "\x1b[1;3A", 0x9800},
    {"xterm", "\x1b[1;2P", 0x5400}, {"xterm", "\x1b[15;5~", 0x6200}, {"xterm", "\x1b[6;5~", 0x7600},
    {"xterm", "\x1b[Z", 0x0F00},   {"xterm", "\x1bOM", 0x1C0D},
    // Alt as an Esc prefix
    {"xterm", "\x1bp", 0x1900},    {"xterm", "\x1bP", 0x1900},    {"xterm", "\x1b" "a", 0x1E00},
    {"xterm", "\x1bm", 0x3200},    {"xterm", "\x1b" "1", 0x7800}, {"xterm", "\x1b\r", 0x1C00},
    // plain bytes
    {"any", "\x7f", 0x0E08},       {"any", "\x08", 0x0E08},       {"any", "\r", 0x1C0D},
    {"any", "\n", 0x1C0D},         {"any", "\t", 0x0F09},         {"any", " ", 0x3920},
    {"any", "a", 0x1E61},          {"any", "P", 0x1950},          {"any", "1", 0x0231},
    {"any", "\x01", 0x1E01},       {"any", "\x10", 0x1910},       {"any", "\x18", 0x2D18},
    {"any", "\xc3\xa9", 0x0082},   {"any", "\xe2\x94\x8c", 0x00DA},
    // tmux and screen
    {"tmux", "\x1b[1~", 0x4700},   {"tmux", "\x1b[4~", 0x4F00},   {"tmux", "\x1bOB", 0x5000},
    {"tmux", "\x1b[5~", 0x4900},   {"tmux", "\x1bOP", 0x3B00},
    // the Linux console
    {"linux", "\x1b[[A", 0x3B00},  {"linux", "\x1b[[B", 0x3C00},  {"linux", "\x1b[[C", 0x3D00},
    {"linux", "\x1b[[D", 0x3E00},  {"linux", "\x1b[[E", 0x3F00},  {"linux", "\x1b[17~", 0x4000},
    {"linux", "\x1b[21~", 0x4400}, {"linux", "\x1b[1~", 0x4700},  {"linux", "\x1b[4~", 0x4F00},
    {"linux", "\x1b[6~", 0x5100},
    // rxvt
    {"rxvt", "\x1b[7~", 0x4700},   {"rxvt", "\x1b[8~", 0x4F00},   {"rxvt", "\x1b[11~", 0x3B00},
};

// Makes one test per table row, numbered by position, so a row added in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Terminals, KeySequences, ::testing::ValuesIn(kCases));

TEST(KeyDecoder, LoneEscArrivesAfterItsDelayAndNotBefore) {
  KeyDecoder d;
  // A lone Esc may be the key or the start of a sequence, so it is held back until the delay has
  // passed.
  EXPECT_TRUE(keysOf(d, "\x1b", 100).empty());
  EXPECT_TRUE(d.pending());
  int wait = d.msUntilExpiry(100);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 50);
  // One millisecond before the deadline nothing may come out; at the deadline itself the key must.
  d.expire(100 + static_cast<uint64_t>(wait) - 1);
  InputEvent e;
  EXPECT_FALSE(d.pop(&e));
  d.expire(100 + static_cast<uint64_t>(wait));
  ASSERT_TRUE(d.pop(&e));
  EXPECT_EQ(e.key, 0x011B);
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder d;
  // No expire() call comes between the pieces, so the decoder keeps ESC [ 1;5 until the final C
  // makes it Ctrl-Right.
  EXPECT_TRUE(keysOf(d, "\x1b", 0).empty());
  EXPECT_TRUE(keysOf(d, "[", 3).empty());
  EXPECT_EQ(keysOf(d, "1;5", 4), std::vector<uint16_t>{});
  EXPECT_EQ(keysOf(d, "C", 6), std::vector<uint16_t>{0x7400});
}

// The letters between the sequences show where each one ends. A sequence cut short would leak its
// tail as extra keys; one read too far would eat the next letter. The z in ESC O z belongs to the
// unknown sequence, so z appears once in the result.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  KeyDecoder d;
  // An unknown CSI, a device-attributes answer, a cursor report and an unknown SS3 between keys.
  EXPECT_EQ(keysOf(d, "x\x1b[99;99Xy\x1b[?1;2cz\x1b[12;40R\x1bOzw"),
            (std::vector<uint16_t>{0x2D78, 0x1579, 0x2C7A, 0x1177}));
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, BrokenSequenceDoesNotSwallowTheNextKey) {
  KeyDecoder d;
  // The second Esc abandons the unfinished ESC [ 1 and starts afresh, so the Up arrow survives.
  EXPECT_EQ(keysOf(d, "\x1b[1\x1b[A"), (std::vector<uint16_t>{0x4800}));
}

TEST(KeyDecoder, DoubleEscIsEscThenWhatFollows) {
  KeyDecoder d;
  // The second Esc settles that the first was a key, with no wait for the delay, and then begins
  // the Down sequence itself.
  EXPECT_EQ(keysOf(d, "\x1b\x1b[B"), (std::vector<uint16_t>{0x011B, 0x5000}));
}

TEST(KeyDecoder, MetaBitIsAltWithoutUtf8) {
  KeyDecoder d;
  d.setUtf8(false);
  // The meta bit is 0x80 on top of the letter: 'p' is 0x70 and arrives as 0xF0, 'a' is 0x61 and
  // arrives as 0xE1.
  EXPECT_EQ(keysOf(d, "\xf0\xe1"), (std::vector<uint16_t>{0x1900, 0x1E00}));  // Alt-P, Alt-A
}

TEST(KeyDecoder, MetaBitIsAltWhereUtf8CannotBeMeant) {
  KeyDecoder d;
  // 0xF0 could open a four-byte UTF-8 character, but x cannot continue one, so the byte is taken
  // as Alt-P and x is kept as a key of its own.
  EXPECT_EQ(keysOf(d, "\xf0x"), (std::vector<uint16_t>{0x1900, 0x2D78}));  // Alt-P, then x
  // 0xE1 could open a three-byte character, so it stays pending until time shows that nothing
  // follows.
  EXPECT_TRUE(keysOf(d, "\xe1", 0).empty());
  d.expire(100);
  InputEvent e;
  ASSERT_TRUE(d.pop(&e));
  EXPECT_EQ(e.key, 0x1E00);  // Alt-A alone
}

// xterm's Alt in each of its modes: ESC prefix (metaSendsEscape), the meta bit as a raw byte (C
// locale) and the meta bit as a UTF-8 character (eightBitInput in a UTF-8 locale: Alt-a is
// U+00E1). Every hot key of the file list must come out as its Alt key in each form.
TEST(KeyDecoder, XtermAltInEveryMetaMode) {
  struct HotKey {
    char letter;
    uint16_t alt;
  } hotKeys[] = {{'a', 0x1E00}, {'b', 0x3000}, {'c', 0x2E00}, {'d', 0x2000}, {'f', 0x2100},
                 {'i', 0x1700}, {'m', 0x3200}, {'p', 0x1900}, {'r', 0x1300}, {'s', 0x1F00}};
  enum Form { escPrefix, metaByte, metaUtf8 };
  for (const HotKey& k : hotKeys) {
    for (Form form : {escPrefix, metaByte, metaUtf8}) {
      // Each form needs a new decoder, because an Esc prefix seen earlier changes how meta
      // characters are read.
      KeyDecoder d;
      const uint8_t meta = static_cast<uint8_t>(k.letter | 0x80);
      std::string bytes;
      if (form == escPrefix) {
        bytes = std::string("\x1b") + k.letter;
      } else if (form == metaByte) {
        d.setUtf8(false);
        bytes = std::string(1, static_cast<char>(meta));
      } else {
        d.setMeta8(true);
        // Encodes the meta character as two UTF-8 bytes. For 'a', 0xE1 gives 0xC0 | 3 = 0xC3 and
        // 0x80 | 0x21 = 0xA1.
        bytes = {static_cast<char>(0xC0 | meta >> 6), static_cast<char>(0x80 | (meta & 0x3F))};
      }
      EXPECT_EQ(keysOf(d, bytes), (std::vector<uint16_t>{k.alt})) << k.letter << " form " << form;
      EXPECT_FALSE(d.pending());
    }
  }
  // Where the terminal has said it sends Alt as an Esc prefix, the same characters are letters.
  KeyDecoder d;
  EXPECT_EQ(keysOf(d, "\xc3\xa1\xc3\xa9"), (std::vector<uint16_t>{0x00A0, 0x0082}));  // a-acute, e-acute
  // With the setting on, the same characters lose their meta bit and become Alt keys: 0xE9 is 'i'
  // plus 0x80, hence Alt-I.
  d.setMeta8(true);
  EXPECT_EQ(keysOf(d, "\xc3\xa1\xc3\xa9\xc3\xb0"), (std::vector<uint16_t>{0x1E00, 0x1700, 0x1900}));
  // U+008D is carriage return (0x0D) plus 0x80.
  EXPECT_EQ(keysOf(d, "\xc2\x8d"), (std::vector<uint16_t>{0x1C00}));  // Alt-Enter
  // An Alt key sent as an Esc prefix shows that the terminal does not use the meta bit.
  EXPECT_EQ(keysOf(d, "\x1bp\xc3\xa1"), (std::vector<uint16_t>{0x1900, 0x00A0}));
}

// The answers to a mode request (DECRQM) are no keys: they say which modes the terminal knows.
TEST(KeyDecoder, ModeReportsAreTakenApartFromTheKeys) {
  KeyDecoder d;
  // An answer holds the mode number and its state: 0 for a mode the terminal does not know, 2 for
  // one that is reset. The x between the two answers must be the sole key.
  EXPECT_EQ(keysOf(d, "\x1b[?1036;2$yx\x1b[?1039;0$y"), (std::vector<uint16_t>{0x2D78}));
  int mode = 0, state = 0;
  // Reports have a queue of their own, read in order of arrival, so popping the keys has not lost
  // them.
  ASSERT_TRUE(d.popModeReport(&mode, &state));
  EXPECT_EQ(mode, 1036);
  EXPECT_EQ(state, 2);
  ASSERT_TRUE(d.popModeReport(&mode, &state));
  EXPECT_EQ(mode, 1039);
  EXPECT_EQ(state, 0);
  EXPECT_FALSE(d.popModeReport(&mode, &state));
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
  KeyDecoder d;
  // Has to be registered before the bytes are fed.
  d.addSequence("\x1b[30~", 0x3B00);  // an odd terminal's F1
  EXPECT_EQ(keysOf(d, "\x1b[30~"), (std::vector<uint16_t>{0x3B00}));
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  KeyDecoder d;
  EXPECT_EQ(keysOf(d, "ab\x1b[A\r"), (std::vector<uint16_t>{0x1E61, 0x3062, 0x4800, 0x1C0D}));
}

// Column and row count from 0, unlike the reports, which count from 1. Button -1 means that the
// report names no button.
struct MouseCase {
  std::string bytes;
  MouseReport::Action action;
  int button, col, row;
};

// The first form sends decimal numbers and ends in M for a press or m for a release. The second
// sends three raw bytes, each raised by 32, so column 10 is 33 + 10. In the button code the low
// two bits pick the button, with 3 for none, 16 marks Ctrl, 32 motion and 64 the wheel: 35 is
// motion with no button held.
TEST(KeyDecoder, MouseReportsInBothEncodings) {
  const MouseCase cases[] = {
      {"\x1b[<0;11;6M", MouseReport::press, 0, 10, 5},
      {"\x1b[<0;11;6m", MouseReport::release, 0, 10, 5},
      {"\x1b[<2;1;1M", MouseReport::press, 2, 0, 0},
      {"\x1b[<32;12;7M", MouseReport::motion, 0, 11, 6},
      {"\x1b[<35;80;25M", MouseReport::motion, -1, 79, 24},
      {"\x1b[<64;5;5M", MouseReport::wheel, 0, 4, 4},
      {"\x1b[<16;3;4M", MouseReport::press, 0, 2, 3},  // with Ctrl held
      {std::string("\x1b[M") + char(32) + char(33 + 10) + char(33 + 5), MouseReport::press, 0, 10, 5},
      {std::string("\x1b[M") + char(32 + 2) + char(33) + char(33), MouseReport::press, 2, 0, 0},
      {std::string("\x1b[M") + char(32 + 3) + char(33 + 79) + char(33 + 24), MouseReport::release, -1, 79, 24},
      {std::string("\x1b[M") + char(32 + 32) + char(33 + 200) + char(33 + 3), MouseReport::motion, 0, 200, 3},
  };
  for (const MouseCase& c : cases) {
    KeyDecoder d;
    d.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), 0);
    InputEvent e;
    // Skips the leading Esc, so that a failure message does not send a live sequence to the
    // terminal.
    ASSERT_TRUE(d.pop(&e)) << c.bytes.substr(1);
    ASSERT_TRUE(e.isMouse);
    EXPECT_EQ(e.mouse.action, c.action) << c.bytes.substr(1);
    EXPECT_EQ(e.mouse.button, c.button) << c.bytes.substr(1);
    EXPECT_EQ(e.mouse.col, c.col) << c.bytes.substr(1);
    EXPECT_EQ(e.mouse.row, c.row) << c.bytes.substr(1);
    // Coordinate bytes must not come out as keys after the report.
    EXPECT_FALSE(d.pop(&e));
  }
}

TEST(KeyDecoder, X10ReportWaitsForItsThreeBytes) {
  KeyDecoder d;
  // The M does not finish this form: three bytes must follow, and the space is just the first,
  // button code 0.
  std::string part = "\x1b[M ";
  d.feed(reinterpret_cast<const uint8_t*>(part.data()), part.size(), 0);
  InputEvent e;
  EXPECT_FALSE(d.pop(&e));
  std::string rest = "+&";
  d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), 1);
  ASSERT_TRUE(d.pop(&e));
  EXPECT_TRUE(e.isMouse);
  // '+' is 43, so the column is 10.
  EXPECT_EQ(e.mouse.col, '+' - 33);
}

TEST(KeyValues, AltLettersCarryTheScanCodeOnly) {
  EXPECT_EQ(altKeyValue('p'), 0x1900);
  // Case makes no difference, since Alt keys carry no character: 'S' gives the scan code of the S
  // key, 0x1F.
  EXPECT_EQ(altKeyValue('S'), 0x1F00);
  EXPECT_EQ(altKeyValue('0'), 0x8100);
  EXPECT_EQ(asciiKeyValue(0x1B), 0x011B);
  EXPECT_EQ(asciiKeyValue('~'), 0x297E);
  // No scan code goes with this character, so the high byte is 0 and the character is kept.
  EXPECT_EQ(asciiKeyValue(0xE1), 0x00E1);
}

}  // namespace
