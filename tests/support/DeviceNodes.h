#pragma once

#include <string>

// Devices a test writes to, made in its own folder: should the code under test replace or fill
// what it was given, only the test's node suffers, never the machine's device.

// Makes the character device major:minor at `path`, where the test may (root or CAP_MKNOD) and the
// folder's mount lets it be opened; false, with nothing left at the path, where it cannot.
bool makeCharacterDevice(const std::string& path, unsigned major, unsigned minor);

// `path`, made the character device major:minor; where no device can be made, `machines`, the
// machine's own device of that number (for example "/dev/null" for 1:3).
std::string ownDeviceOr(const std::string& path, unsigned major, unsigned minor,
                        const std::string& machines);
