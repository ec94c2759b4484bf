// Redirect's cleaning of a file in every print mode, with the blocks cut anywhere: the target
// gets the same bytes however the source's reads fall.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/harness.h"
#include "platform/platform.h"
#include "print/redirect.h"
#include "settings/settings_record.h"

namespace {

constexpr size_t kSetupBytes = 18;
constexpr size_t kBlock = 11400;  // the largest block redirect reads at a time

// The cleaned bytes of `text`, read in pieces whose lengths come from `cuts` (cycled; none: the
// largest blocks).
std::string convert(const uint8_t* text, size_t size, const uint8_t* cuts, size_t nCuts) {
  static std::vector<uint8_t> out(4 * kBlock);
  Conversion conversion = startConversion();
  std::string result;
  size_t i = 0, k = 0;
  while (i < size) {
    size_t n = nCuts == 0 ? kBlock : 1 + (cuts[k++ % nCuts] * 13u) % 1024u;
    if (n > size - i) n = size - i;
    const uint16_t got = convertBlock(conversion, text + i, static_cast<uint16_t>(n), out.data());
    if (got > out.size()) abort();
    result.append(reinterpret_cast<const char*>(out.data()), got);
    i += n;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetupBytes) return 0;
  static bool started = false;
  if (!started) {
    harnessReset();
    platformStart(PlatformMode::headless);
    started = true;
  }
  settings = builtInSettings;
  settings.printMode = static_cast<uint8_t>(data[0] % 5 == 4 ? 9 : data[0] % 5);
  settings.userBoxOn = data[1] & 1;
  settings.filterControls = (data[1] >> 1) & 1;
  memcpy(settings.userBoxChars, data + 2, sizeof settings.userBoxChars);
  const uint8_t* cuts = data + 14;
  const uint8_t* text = data + kSetupBytes;
  const size_t length = size - kSetupBytes;
  const std::string whole = convert(text, length, nullptr, 0);
  if (convert(text, length, cuts, 4) != whole) abort();
  const uint8_t one = 0;
  if (length <= 4096 && convert(text, length, &one, 1) != whole) abort();
  return 0;
}
