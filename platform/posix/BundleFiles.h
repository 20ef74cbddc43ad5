#pragma once

// What the bundle services share: which names may be looked up inside the bundle, and the
// Contents folder's parts.

#include <string>

// A single file or folder name: not empty, no "/", no "..", no NUL. Names may come from outside
// (preferences, menus), so anything that could climb out of the folder is refused.
bool isPlainFileName(const std::string& name);
bool isRegularFile(const std::string& path);

std::string getBundleContentsPath(const std::string& bundlePath);  // <bundle>/Contents
std::string getBundleResourcesPath(const std::string& bundlePath); // <bundle>/Contents/Resources

// The value of a top-level string key in <bundle>/Contents/Info.plist; empty when the file, the
// key or a string value is missing.
std::string readInfoPlistString(const std::string& bundlePath, const std::string& key);

// The folder of the bundle whose CFBundleIdentifier is the given one; empty when none is loaded.
std::string findBundlePath(const std::string& bundleIdentifier);

// Starts xdg-open with one argument, without a shell and without waiting for it.
void launchDetached(const std::string& argument);
