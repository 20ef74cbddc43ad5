#pragma once

// What the bundle services share: which names may be looked up inside the bundle, and the
// Contents folder's parts.

#include "foundation/System.h"

#include <string>

// A single file or folder name: not empty, no "/", no "..", no NUL. Names may come from outside
// (preferences, menus), so anything that could climb out of the folder is refused.
bool isPlainFileName(const std::string& name);
bool isRegularFile(const std::string& path);

std::string getBundleContentsPath(const std::string& bundlePath);  // <bundle>/Contents
std::string getBundleResourcesPath(const std::string& bundlePath); // <bundle>/Contents/Resources

// The folder of the bundle whose CFBundleIdentifier is the given one; empty when none is loaded.
std::string findBundlePath(const std::string& bundleIdentifier);

// Starts xdg-open with one argument, without a shell and without waiting for it.
void launchDetached(const std::string& argument);
