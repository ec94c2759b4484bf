// The host names behind the 8.3 names: what an entry is called on disk, in the code page the
// screen and the printer show, and whether a typed path is written in 8.3 names only.
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/unicode_text.h"

using namespace dosfs;

namespace {

constexpr char kMark = static_cast<char>(0xFE);  // the small square, as in the viewer

// The length of the well-formed UTF-8 sequence at `p` (up to `end`) and its character; 0 when
// the byte there does not start one.
size_t utf8At(const unsigned char* p, const unsigned char* end, char32_t* cp) {
  size_t broken;
  return decodeUtf8(p, static_cast<size_t>(end - p), cp, &broken);
}

}  // namespace

void dosShowHostName(const char* hostName, char* out, size_t outSize) {
  if (outSize == 0) return;
  size_t n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(hostName);
  const unsigned char* end = p + std::strlen(hostName);
  while (p < end && n + 1 < outSize) {
    char32_t cp = 0;
    size_t length = utf8At(p, end, &cp);
    if (length == 0) {  // a byte that is not UTF-8: one mark for it
      out[n++] = kMark;
      ++p;
      continue;
    }
    p += length;
    const int ch = cp < 0x20 || cp == 0x7F ? -1 : cp437FromUnicode(cp);
    out[n++] = ch < 0x20 || ch == 0x7F ? kMark : static_cast<char>(ch);
  }
  out[n] = 0;
}

void dosTextHostName(const char* hostName, char* out, size_t outSize) {
  if (outSize == 0) return;
  static const char kTextMark[] = "\xE2\x96\xA0";  // the small square in UTF-8
  size_t n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(hostName);
  const unsigned char* end = p + std::strlen(hostName);
  while (p < end) {
    char32_t cp = 0;
    size_t length = utf8At(p, end, &cp);
    const bool mark = length == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    const size_t put = mark ? 3 : length;
    if (n + put >= outSize) break;
    std::memcpy(out + n, mark ? reinterpret_cast<const unsigned char*>(kTextMark) : p, put);
    n += put;
    p += length == 0 ? 1 : length;
  }
  out[n] = 0;
}

namespace {

uint16_t hostNameOf(const char* path, char* out, size_t outSize, bool* aliased, bool text) {
  if (outSize) out[0] = 0;
  if (aliased) *aliased = false;
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot) return dosOk;
  if (text) {
    dosTextHostName(r.last.c_str(), out, outSize);
  } else {
    dosShowHostName(r.last.c_str(), out, outSize);
  }
  if (aliased) {
    char shortName[13];
    *aliased = shortNameOf(r.hostParent(), r.last, shortName) && asciiUpper(r.last) != shortName;
  }
  return dosOk;
}

}  // namespace

uint16_t dosHostName(const char* path, char* out, size_t outSize, bool* aliased) {
  return hostNameOf(path, out, outSize, aliased, false);
}

uint16_t dosTextHostNameOf(const char* path, char* out, size_t outSize, bool* aliased) {
  return hostNameOf(path, out, outSize, aliased, true);
}

bool dosAll83(const char* path) {
  if (!path || !*path) return false;
  std::string s(path);
  if (s.size() >= 2 && s[1] == ':') s = s.substr(2);
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find_first_of("\\/", i);
    if (j == std::string::npos) j = s.size();
    const std::string part = s.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == "." || part == "..") continue;
    if (!isValid83(asciiUpper(part))) return false;
  }
  return true;
}
