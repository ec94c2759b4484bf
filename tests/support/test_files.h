// Files for the tests: temporary directories and whole-file reads and writes.
#pragma once
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A new directory /tmp/qm-test-TAG-XXXXXX; "" when it cannot be made.
inline std::string makeTempDir(const char* tag) {
  std::string templ = std::string("/tmp/qm-test-") + tag + "-XXXXXX";
  return mkdtemp(templ.data()) ? templ : "";
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
