#include "foundation/System.h"
#include "foundation/VersionInfo.h"
#include "platform/posix/BundleFiles.h"

std::string getVersionInformation(VersionInformation kind, const std::string&) {
    switch (kind) {
    case kVersionCopyright:
        return readInfoPlistString(getBundlePath(), "NSHumanReadableCopyright");
    case kVersionProduct:
        return readInfoPlistString(getBundlePath(), "CFBundleShortVersionString");
    default:
        return "";
    }
}
