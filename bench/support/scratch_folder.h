// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A benchmark's own folder for everything it writes. Made before anything else runs, it becomes
// the home, state, configuration and cache folder of the process and of every program it starts
// (the record store, tavox.conf, settings and caches all land in it), and it is removed at the
// end. The user's store and settings are never opened.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavox::bench {

class ScratchFolder {
  public:
    explicit ScratchFolder(const char* name) {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / (std::string(name) + "-XXXXXX")).string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot make the benchmark's scratch folder");
            std::exit(2);
        }
        path_ = pattern;
        const std::string home = path_.string();
        ::setenv("HOME", home.c_str(), 1);
        for (const char* xdg : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::string folder = home + "/" + xdg;
            std::filesystem::create_directories(folder, ec);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
            ::setenv(xdg, folder.c_str(), 1);
        }
        // A configuration file that does not exist: the system's /etc/tavox/tavox.conf and its
        // store are not read either.
        ::setenv("TAVOX_CONFIG", (home + "/tavox.conf").c_str(), 1);
        ::unsetenv("TAVOX_DB");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tavox::bench
