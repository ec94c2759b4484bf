// A temporary drive C: for the DOS services tests, and small helpers to build host trees on it.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/harness.h"

// Gives each test a temporary host directory mapped as drive C: and two ways to reach it. The
// host-side helpers act on the tree directly, while findAll goes through the DOS search calls, so
// a test can build with one and check with the other. SetUp fills root, on which the host paths
// are built, so the helpers work only after it.
class DosDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessResetDrives();
    root = harnessMapTempDrive('C');
  }
  void TearDown() override { harnessResetDrives(); }

  std::string host(const std::string& rel) const { return root + "/" + rel; }
  void file(const std::string& rel, const std::string& content = "x") const {
    int fd = ::open(host(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
  }
  void dir(const std::string& rel) const { ASSERT_EQ(::mkdir(host(rel).c_str(), 0755), 0) << rel; }
  bool exists(const std::string& rel) const {
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat st;
    return ::lstat(host(rel).c_str(), &st) == 0;
  }

  struct Found {
    std::string name;
    uint8_t attribute;
    bool operator<(const Found& o) const { return name < o.name; }
  };
  // Every entry a search returns, in the order returned.
  static std::vector<Found> findAll(const char* spec, uint16_t mask, uint16_t* endCode = nullptr) {
    std::vector<Found> out;
    FindData dta;
    std::memset(&dta, ' ', sizeof dta);
    dosSetDta(&dta);
    uint16_t rc = dosFindFirst(spec, mask);
    while (rc == dosOk) {
      out.push_back({dta.name, dta.attribute});
      // Blanked again so that the name of the entry before can't pass for a new one; the other
      // fields stay as the search left them.
      std::memset(dta.name, ' ', sizeof dta.name);
      rc = dosFindNext();
    }
    if (endCode) *endCode = rc;
    // dta is a local, so it must not stay the current area after the return.
    dosSetDta(nullptr);
    return out;
  }
  static std::vector<std::string> names(const std::vector<Found>& found) {
    std::vector<std::string> out;
    for (const Found& f : found) out.push_back(f.name);
    return out;
  }

  std::string root;
};
