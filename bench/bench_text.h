// The text the print benchmarks feed: varied lines of words, tabs, empty lines, a few long lines
// and box characters, CR LF line ends; the same bytes for every benchmark and every run.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// A new temporary directory under TMPDIR (or /tmp) named after `tag`.
inline std::string makeBenchDirectory(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qm-" + tag + "-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}

// Writes at least `bytes` bytes of the benchmark text to `path`. `utf8`: the same text in UTF-8:
// its box line (two "─") and one word ("Köln" for "quill") as UTF-8 characters.
inline void writeBenchText(const std::string& path, long long bytes, bool utf8 = false) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  const char* cp437Words[] = {"print", "the", "page", "header", "quill", "\t", "line", "of", "text", "\xC4\xC4"};
  const char* utf8Words[] = {"print", "the",  "page", "header", "K\xC3\xB6ln",
                             "\t",     "line", "of",   "text",   "\xE2\x94\x80\xE2\x94\x80"};
  const char* const* words = utf8 ? utf8Words : cp437Words;
  unsigned seed = 12345;
  std::string line;
  long long written = 0;
  while (written < bytes) {
    seed = seed * 1103515245u + 12345u;
    const unsigned kind = (seed >> 16) % 100;
    line.clear();
    const unsigned count = kind < 8 ? 0 : (kind < 96 ? 3 + kind % 11 : 25);
    for (unsigned i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (i) line += ' ';
      line += words[(seed >> 16) % 10];
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    written += static_cast<long long>(line.size());
  }
  std::fclose(f);
}
