// Text files in code page 437 or UTF-8: which one a file is, and its characters on the screen,
// on raw printers (code page 437) and on plain-text print queues (UTF-8).
//
// A file is UTF-8 when its non-ASCII bytes form valid UTF-8 that a code-page-437 text would not
// give: the decision is made from the 4 KB that follow the file's first non-ASCII byte (read
// ahead past the block that holds it when the block ends sooner, so where it ends never matters),
// and needs no invalid sequence there and enough sequences that a code-page-437 text would not give:
// one of three or four bytes or with the lead 0xC2 or 0xC3, or two pairs of a lead 0xC4-0xDF and
// 0x80-0xAF; pairs of code-page-437 box or block graphics (0xC4-0xDF followed by 0xB0-0xBF, such
// as "═╗" = 0xCD 0xBB) count for nothing. Until a
// non-ASCII byte is met nothing is decided: ASCII reads the same either way. QUILCHARSET
// ("auto", "cp437", "utf-8") overrides the decision.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint8_t {
  charsetUndecided = 0,  // only ASCII so far
  charsetCp437 = 1,
  charsetUtf8 = 2,
};

// The charset QUILCHARSET fixes for every file, or charsetUndecided for "auto" (the default).
uint8_t charsetSetting();
// The value of QUILCHARSET when it is none of those (nor empty, nor the aliases "437" and "utf8"):
// both programs then stop at once. nullptr when it is one of them or unset.
const char* charsetSettingUnknown();
// The decision after a block of a file read through `handle` (whose position is just past the
// block): `current` when already decided, else what the block tells. Reads ahead through the
// handle (without moving it) when the block ends too soon after its first non-ASCII byte.
uint8_t charsetAfterBlock(uint8_t current, uint16_t handle, const uint8_t* data, uint32_t count);
// The same decision on bytes alone (a sample that is all there is).
uint8_t charsetOfBytes(const uint8_t* data, uint32_t count);

// The bytes of a UTF-8 sequence that starts with `lead`: 2-4, or 0 when `lead` starts none.
inline uint8_t utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
inline bool utf8Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }
// The length of `p[0..n)` without the sequence its end cuts off (and a lone lead byte before
// that): a block cut there never splits a character.
inline uint32_t utf8WholeLength(const uint8_t* p, uint32_t n) {
  for (;;) {
    uint32_t cut = n;
    for (uint32_t back = 1; back <= 3 && back <= n; ++back) {
      const uint8_t b = p[n - back];
      if (utf8Continuation(b)) continue;
      if (utf8SequenceLength(b) > back) cut = n - back;
      break;
    }
    if (cut == n) return n;
    n = cut;
  }
}

// The valid, whole UTF-8 character from U+0080 up at the start of `p[0..n)`: its length (2-4)
// and character; 0 when none starts there.
uint8_t utf8CharacterAt(const uint8_t* p, size_t n, char32_t* cp);
// (The columns a character takes: characterWidth and textColumns, platform/unicode_text.h.)

// A byte-by-byte UTF-8 decoder for text from 0x80 up.
struct Utf8Decoder {
  char32_t cp;
  uint8_t need;  // continuation bytes still to come
  uint8_t have;  // bytes taken of the sequence
  uint8_t length;
};
enum : uint8_t {
  utf8More = 0,       // the sequence goes on
  utf8Character = 1,  // *cp holds a character
  utf8Invalid = 2,    // the byte ended an invalid sequence (one replacement)
  utf8InvalidThen = 3,  // the sequence broke off before this byte: one replacement, then the
                        // byte is to be taken again
};
uint8_t utf8Step(Utf8Decoder& d, uint8_t b, char32_t* cp);

// The replacement mark for a character that code page 437 cannot show (0xFE, a small square).
constexpr uint8_t kCp437Replacement = 0xFE;
// The code-page-437 bytes showing a character from U+0080 up: the page's own character where it
// has one, a plain look-alike for common punctuation ("—" "-", "“" '"', "…" "...", a no-break space
// ' ', "•" 0xF9), nothing for the byte-order mark, else the replacement mark. On the screen the
// symbols of the control slots (arrows, card suits) are cells like any other; for a printer
// (`screen` false) they are control codes, so their plain stand-ins (cp437Ascii) take their place.
// Returns how many bytes (0-3) went to `out`.
uint8_t cp437ForCharacter(char32_t cp, uint8_t out[3], bool screen);
// The position (0-11) of the user's box character that stands for a character from U+0080 up:
// the box-drawing characters U+2500-U+257F by their shape, 11 ("other") for everything else.
uint8_t boxSlotOfCharacter(char32_t cp);

// What the printer routes hand over. The engine writes code page 437 (the header, the codes,
// code-page-437 files) or UTF-8 (the text of a UTF-8 file) into the printer buffer, and says which
// through prnSetStreamCharset (printer.h).
// Plain-text queues: code page 437 as UTF-8 (0xFF as a no-break space), bytes below 0x80 as they
// are; `out` holds 3 bytes for each byte in.
size_t cp437ToUtf8Text(const uint8_t* in, size_t count, uint8_t* out);
// How many bytes from the start of `p[0..n)` are valid UTF-8 made of whole characters.
size_t utf8ValidLength(const uint8_t* p, size_t n);
// Plain-text queues, a UTF-8 stream: valid characters unchanged, each invalid sequence as U+FFFD.
// A sequence cut by the end of `in` is kept in `d` for the next call. `out` holds 3 bytes for
// each byte in, and 3 more.
size_t utf8ToUtf8Text(Utf8Decoder& d, const uint8_t* in, size_t count, uint8_t* out);
// Raw routes, a UTF-8 stream: every character by cp437ForCharacter (for a printer), each invalid sequence as the
// replacement mark; a cut sequence waits in `d`. `out` holds 3 bytes for each byte in, and 3 more.
size_t utf8ToCp437(Utf8Decoder& d, const uint8_t* in, size_t count, uint8_t* out);
// The formatter's block path on raw routes, a UTF-8 file: from the start of in[0..n), the longest
// run of bytes below 0x80 and of whole, valid characters, one byte each: a character that gives
// one code-page-437 byte above the blank (cp437ForCharacter for a printer) as that byte, one that
// gives none, several or a blank ("…", the byte-order mark, the blank look-alikes) as kRunEscape,
// a byte no character gives; with `plainBlanks` the blank look-alikes as blanks. Stops before an
// invalid or cut sequence. Returns the bytes written to `out`, which holds n bytes and 16 more;
// *taken is how many bytes of `in` they stand for.
constexpr uint8_t kRunEscape = 0xFF;
// The escaped characters of a run, in order: where each starts in `in` and its place in `out`.
// Each array holds n / 2 + 1 entries.
struct RunEscapes {
  uint32_t* from;
  uint32_t* to;
  uint32_t count;
};
size_t utf8RunToCp437(const uint8_t* in, size_t n, uint8_t* out, size_t* taken, RunEscapes* escapes,
                      bool plainBlanks);
// The same without the 64-byte steps of a CPU with AVX2, as a CPU without them runs it.
size_t utf8RunToCp437Portable(const uint8_t* in, size_t n, uint8_t* out, size_t* taken, RunEscapes* escapes,
                              bool plainBlanks);
// Whether the whole character at p (of the escaped ones) is a blank look-alike: cp437ForCharacter
// gives it as a blank.
inline bool utf8BlankLookAlike(const uint8_t* p) {
  if (p[0] == 0xC2) return p[1] == 0xA0;
  if (p[0] != 0xE2 || p[1] != 0x80) return false;
  return p[2] == 0x82 || p[2] == 0x83 || p[2] == 0x87 || p[2] == 0x89 || p[2] == 0xAF;
}
