#include "foundation/VersionInfo.h"

#include "foundation/Files.h"
#include "foundation/Helpers.h"

namespace {

const char* const kVendorName = "Quellmark";

// Built on the first call, so static initialisers elsewhere can already read or set it.
std::string& reverseDomainPrefix() {
    static std::string prefix = "com.quellmark.";
    return prefix;
}

// The digit's value, or the fallback when the character is none.
int digitValue(const std::string& text, size_t index, int fallback) {
    if (index >= text.size() || text[index] < '0' || text[index] > '9')
        return fallback;
    return text[index] - '0';
}

} // namespace

bool VersionNumber::setText(const std::string& text) {
    int newMajor = -1;
    int newMinor = 0;
    int newRevision = 0;
    size_t dot = text.find('.');
    // At least two characters must follow the dot: "1.23" has three from the dot on and passes,
    // "1.2" has two and does not.
    if (dot != std::string::npos && text.size() - dot > 2) {
        newMajor = strToIntDef(text.substr(0, dot), -1);
        newMinor = digitValue(text, dot + 1, -1);
        // Unlike the minor digit, a missing revision digit counts as 0, so "1.2 beta 3" reads as
        // 1, 2, 0 with beta 3.
        newRevision = digitValue(text, dot + 2, 0);
    } else {
        // "1.2" or "10": only the major number counts; the format is a major and two digits.
        newMajor = strToIntDef(text, -1);
    }
    int newBeta = 0;
    size_t betaAt = text.find("beta ");
    if (betaAt != std::string::npos)
        newBeta = strToIntDef(text.substr(betaAt + 5, 2), 0);
    // Parsed values stay in locals until this test, which catches the -1 left by an unreadable
    // major or minor.
    if (newMajor < 1 || newMinor < 0)
        return false;
    beta = newBeta;
    major = newMajor;
    minor = newMinor;
    revision = newRevision;
    pressPreview = text.find("press") != std::string::npos;
    return true;
}

std::string VersionNumber::getText() const {
    // No dot separates minor and revision: 1, 2 and 3 give "1.23", which setText reads back as
    // long as both stay single digits.
    std::string text = intToStr(major) + "." + intToStr(minor) + intToStr(revision);
    if (beta > 0)
        text += " beta " + intToStr(beta);
    if (pressPreview)
        text += " (press preview)";
    return text;
}

const std::string& getReverseDomainPrefix() {
    return reverseDomainPrefix();
}

void setReverseDomainPrefix(const std::string& prefix) {
    reverseDomainPrefix() = prefix;
}

std::string getProductSettingsPath(const std::string& shortProductName, int major) {
    return getReverseDomainPrefix() + shortProductName + "." + intToStr(major);
}

VersionInfo::VersionInfo(const std::string& shortProductName) : shortProductName(shortProductName) {
    // A missing or unreadable version leaves 1.00.
    version.setText(getVersionInformation(kVersionProduct));
    copyright = getVersionInformation(kVersionCopyright);
    productName = getVendorName() + " " + shortProductName;
    dataFolder = getApplicationDataFolder() + getPathDelimiter() + kVendorName +
                 getPathDelimiter() + shortProductName;
}

std::string VersionInfo::getVendorName() const {
    return kVendorName;
}

std::string VersionInfo::getProductName() const {
    return productName;
}

std::string VersionInfo::getBuildDate() const {
    return dateToStr(buildDate);
}

void VersionInfo::setBuildDate(int day, int month, int year) {
    buildDate.tm_mday = day;
    // std::tm counts months from 0 and years from 1900, so 5 March 2024 is stored as 5, 2, 124.
    buildDate.tm_mon = month - 1;
    buildDate.tm_year = year - 1900;
}

std::string VersionInfo::getDefaultPresetFolder() const {
    return getProductDefaultPresetFolder(shortProductName);
}

std::string VersionInfo::getSettingsPath() const {
    return getProductSettingsPath(shortProductName, version.major);
}
