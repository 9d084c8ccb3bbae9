// A fresh, empty folder for the files a test makes, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// What a file holds, byte for byte; empty when it cannot be read.
inline std::string contentOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

class TemporaryFolder : public testing::Test {
  protected:
    std::filesystem::path folder;

    void SetUp() override {
        std::string name =
            (std::filesystem::temp_directory_path() / "lottery-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // The names in the folder, or in one of its subfolders.
    std::set<std::string> entries(const std::string& subfolder = "") const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / subfolder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Whether the temporary file that a program writes beside `name` (.NAME.tmp-*) has something
    // in it: a point at which to signal the program, once it has written its first rows.
    bool temporaryFileWritten(const std::string& name) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().starts_with("." + name + ".tmp-") &&
                entry.file_size(error) > 0 && !error)
                return true;
        return false;
    }

    // Every name under the folder, subfolders included, relative to it.
    std::set<std::string> allEntries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            names.insert(entry.path().lexically_relative(folder).string());
        return names;
    }
};
