#pragma once

// Which product this is and where it keeps its things.

#include <ctime>
#include <string>

// A version "major.minor revision", e.g. 1.23, optionally with " beta n" and "press".
class VersionNumber {
public:
    // Parses a version text; on false nothing changes.
    bool setText(const std::string& text);
    std::string getText() const;

    int beta = 0; // 0 for a release
    int major = 1;
    int minor = 0; // one decimal digit
    bool pressPreview = false;
    int revision = 0; // one decimal digit
};

// The kinds of Info.plist string getVersionInformation reads; 0, 1, 2 and 4 have no key here.
enum VersionInformation : int {
    kVersionCopyright = 3, // NSHumanReadableCopyright
    kVersionProduct = 5,   // CFBundleShortVersionString
};

// The Info.plist string of that kind from the registered plug-in bundle (the main program's
// bundle when none is registered); empty when the kind has no key or the value is missing. The
// module file name is not used on this platform.
std::string getVersionInformation(VersionInformation kind,
                                  const std::string& moduleFileName = std::string());

// The maker's reverse-domain prefix, the text that comes before the short product name in the
// settings path; "com.quellmark." unless the product sets another at start-up, before the first
// VersionInfo is made.
const std::string& getReverseDomainPrefix();
void setReverseDomainPrefix(const std::string& prefix);

// The application ID of the preferences: the prefix, the short product name, "." and the major
// version, so each major version keeps its own settings.
std::string getProductSettingsPath(const std::string& shortProductName, int major);

class VersionInfo {
public:
    explicit VersionInfo(const std::string& shortProductName);
    virtual ~VersionInfo() = default;

    std::string getVendorName() const;
    std::string getProductName() const;
    std::string getShortProductName() const { return shortProductName; }
    VersionNumber& getVersion() { return version; }
    std::string getCopyrightString() const { return copyright; }
    std::string getBuildDate() const;
    void setBuildDate(int day, int month, int year);         // month 1 to 12
    std::string getDataFolder() const { return dataFolder; } // without a trailing "/"
    std::string getDefaultPresetFolder() const;              // ends with "/"
    std::string getSettingsPath() const;

private:
    std::tm buildDate{};
    std::string copyright;
    std::string dataFolder;
    std::string productName;
    std::string shortProductName;
    VersionNumber version;
};
