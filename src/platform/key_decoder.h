// Terminal input bytes to BIOS key values and mouse reports.
//
// Understands the sequences of xterm, tmux/screen, rxvt and the Linux console (CSI and SS3 keys
// with xterm modifier parameters, "ESC [ [ A".. for F1-F5), sequences taken from the terminal's
// terminfo entry, Alt as an Esc prefix or as the meta bit (also inside a UTF-8 character), UTF-8 characters that code page 437
// can show, and mouse reports in the SGR (ESC [ < b;x;y M/m) and X10 (ESC [ M b x y) encodings.
// An unknown escape sequence is dropped whole. A lone Esc is delivered once its delay has passed
// without a following byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

struct MouseReport {
  enum Action : uint8_t { press, release, motion, wheel };
  Action action;
  int button;  // 0 left, 1 middle, 2 right; -1 unknown (an X10 release, a motion with no button)
  int col, row;  // cell, from 0
};

struct InputEvent {
  bool isMouse;
  uint16_t key;
  MouseReport mouse;
};

// The BIOS key value of a byte typed as it is: printable ASCII with its US-layout scan code,
// Ctrl-letters 1-26 with the letter's scan code, Enter 0x1C0D (also for ^J), Backspace 0x0E08
// (also for DEL), Tab 0x0F09, Esc 0x011B; bytes from 0x80 carry scan code 0.
uint16_t asciiKeyValue(uint8_t ch);
// Alt together with a key: letters give character 0 and the letter's scan code (Alt-P 0x1900),
// digits, '-' and '=' their Alt codes, Enter 0x1C00, Backspace 0x0E00, Tab 0xA500; 0 when the
// combination has no BIOS code of its own.
uint16_t altKeyValue(uint8_t ch);

class KeyDecoder {
 public:
  void reset();
  void setUtf8(bool utf8) { utf8_ = utf8; }
  // The terminal may send Alt as the meta bit of a UTF-8 character (xterm's eightBitInput: Alt-a
  // is U+00E1): characters U+0080-U+00FF whose low seven bits have an Alt code are Alt keys.
  // The first Alt key that arrives as an Esc prefix turns this off again.
  void setMeta8(bool on) { meta8_ = on; }
  bool meta8() const { return meta8_; }
  void setEscDelayMs(int ms) { escDelayMs_ = ms; }
  // A key string from terminfo (kcuu1, kf1 ...). Checked before the built-in forms.
  void addSequence(const std::string& seq, uint16_t key);

  void feed(const uint8_t* data, size_t length, uint64_t nowMs);
  // Resolves an incomplete sequence (a lone Esc) once its delay has passed.
  void expire(uint64_t nowMs);
  // Milliseconds until expire() has something to resolve; -1 when nothing is pending.
  int msUntilExpiry(uint64_t nowMs) const;
  bool pending() const { return !buffer_.empty(); }

  bool pop(InputEvent* event);
  // The terminal's answers to a mode request (CSI ? mode ; state $ y): 0 not known, 1 set,
  // 2 reset, 3 permanently set, 4 permanently reset.
  bool popModeReport(int* mode, int* state);
  size_t queued() const { return events_.size(); }

 private:
  enum class Step { done, incomplete };
  void parse(bool force);
  Step parseOne(bool force, size_t* used);
  Step parseEscape(bool force, size_t* used);
  Step parseCsi(bool force, size_t* used);
  void interpretCsi(const std::string& params, char final);
  void key(uint16_t value);
  void mouse(MouseReport::Action action, int button, int col, int row);

  std::string buffer_;
  uint64_t since_ = 0;
  bool utf8_ = true;
  bool meta8_ = false;
  int escDelayMs_ = 25;
  std::vector<std::pair<std::string, uint16_t>> terminfo_;
  std::deque<InputEvent> events_;
  std::deque<std::pair<int, int>> modeReports_;
};
