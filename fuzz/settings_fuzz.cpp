// Any settings file of 0 to 1,000 bytes, loaded as quillmark and qmcl load it: quillmark's screens
// that read the record are drawn in the headless harness (the title, the file list, every menu
// and the dialogs behind the Set menu), then one qmcl job runs against the captured printer.
// Nothing may read or write out of bounds, whatever the fields hold.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "console/input.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "settings/settings_record.h"
#include "shell/quillmark.h"

namespace {

std::string root, data;

void writeFile(const std::string& path, const uint8_t* bytes, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
}

void makeDirectories() {
  // In memory where the host has it: every run saves the settings file, flushed to its disk.
  const std::string& base = fuzzscratch::scratchDirectory("settings");
  root = base + "/drive";
  data = base + "/data";
  if (mkdir(root.c_str(), 0755) != 0 || mkdir(data.c_str(), 0755) != 0) abort();
  const std::string text = "Line one\r\nLine two \xC4\xC4\xC4 \x1B@\r\n\f\tpage two\r\n";
  writeFile(root + "/SAMPLE.TXT", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  writeFile(root + "/OTHER.DOC", reinterpret_cast<const uint8_t*>("x\r\n"), 3);
  if (mkdir((root + "/SUB").c_str(), 0755) != 0) abort();
  setenv("QUILDATA", data.c_str(), 1);
}

// The keys of one run: past the title, each pull-down opened and closed, the file under the
// cursor viewed, the help screens, then the DEFAULT SETTINGS screen and every dialog behind it
// (each left with Esc), and the end through the Quit menu.
std::vector<uint16_t> script() {
  std::vector<uint16_t> k = {keySpace, keyDown, keyDown, keyRight};
  for (uint16_t menu : {'V', 'P', 'F', 'R', 'D', 'H'}) k.insert(k.end(), {menu, keyEsc});
  k.insert(k.end(), {'V', 'V', keyPgDn, keyEnd, keyEsc, keyEsc});
  k.insert(k.end(), {'H', 'H', keyEsc, keyEsc, keyEsc});
  for (uint16_t dialog : {'B', 'E', 'C', 'S', 'P', 'H', 'T', 'N', 'L'})
    k.insert(k.end(), {'S', 'S', dialog, keyEnter, keyEsc, keyEsc, keyEsc, 'N'});
  k.insert(k.end(), {keyEsc, 'Y'});
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size > 1000) return 0;
  if (root.empty()) makeDirectories();
  writeFile(data + "/quil58.dat", bytes, size);

  // quillmark
  harnessReset();
  platformStart(PlatformMode::headless);
  harnessMapDrive('C', root);
  harnessSelectStart('C', "\\");
  for (uint16_t key : script()) harnessKey(key);
  try {
    runQuillmark();
  } catch (const HarnessInputExhausted&) {
  }
  platformEnd();
  // The run may have written the record back: qmcl reads what the user's file held.
  writeFile(data + "/quil58.dat", bytes, size);

  // qmcl
  harnessReset();
  platformStart(PlatformMode::headless);
  harnessMapDrive('C', root);
  harnessSelectStart('C', "\\");
  QmclRequest request;
  request.files = {"sample.txt"};
  runCompanionFiles(request, false);
  platformEnd();
  return 0;
}
