#pragma once

// A preset folder tree in a temporary home, for the store's tests and the menus built from it.

#include "support/FileContents.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class PresetTree : public ::testing::Test {
protected:
    std::string root() const { return home.path("Presets/"); }
    // An empty preset file at that path below the root, with its folders.
    void add(const std::string& relative) {
        std::string path = root() + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeTextFile(path, "");
    }
    TemporaryHome home;
};
