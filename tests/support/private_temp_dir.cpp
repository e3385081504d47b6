// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Gives every test process a temporary folder of its own, so that tests running side by side
// (ctest -j) never write the same file. testing::TempDir() reads TEST_TMPDIR on every call.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempDir {
  public:
    PrivateTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavox-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        setenv("TEST_TMPDIR", path_.c_str(), 1);
    }
    ~PrivateTempDir() {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    std::string path_;
};

const PrivateTempDir privateTempDir;

}  // namespace
