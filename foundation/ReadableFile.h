#pragma once

// The one way a user's or the bundle's file is opened for reading. What stands at the name is
// looked at first, so that a folder, FIFO, socket or device there is never opened (opening a
// device can act on it); the file is opened without blocking, as a FIFO put there meanwhile would
// wait for a writer; and what was opened is looked at again, so that nothing put at the name
// between the look and the open is read. Links are followed. A file
// is read whole, up to the size it had when opened: one that another program cut meanwhile, or
// wrote where it was empty, is refused, and so are those the kernel's file systems make as they
// are read (under
// /proc and /sys), as no size tells when they are whole: one that says it is empty and is not,
// and one that holds fewer bytes than it says.
// Implemented in platform/posix.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

class ReadableFile {
public:
    enum Problem {
        none,
        cannotLook,      // nothing under the name, or the name cannot be reached (getError)
        notARegularFile, // a folder, FIFO, socket or device, or a link to one
        cannotOpen,      // getError says why
        tooLarge,        // larger than the bound it was opened with
        cannotRead,      // a read failed (getError)
        changed,         // a read met the end before the size it had when opened, or one of
                         // size 0 then held bytes: another program cut or wrote it meanwhile
        notEmpty,        // a file of the kernel's file systems of size 0, yet it holds bytes
        holdsLess,       // a file of the kernel's file systems held less than its size says
    };
    static constexpr uint64_t cNoBound = std::numeric_limits<uint64_t>::max();

    explicit ReadableFile(const std::string& path, uint64_t maxBytes = cNoBound);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int getDescriptor() const { return descriptor; }
    // Hands the descriptor to the caller, who closes it.
    int releaseDescriptor();
    uint64_t getSize() const { return size; } // as it was when opened
    Problem getProblem() const { return problem; }
    int getError() const { return error; } // an errno value
    // The problem in a few words: "not a regular file", "larger than N bytes", or the system's
    // text for the error.
    std::string describeProblem() const;

    // Exactly `count` bytes from `offset`; false when the file ends before (changed or holdsLess,
    // when it ends before the size it had when opened) or a read fails.
    bool readAt(uint64_t offset, char* data, size_t count);
    // The file from its start up to the size it had when opened. False when a read fails, the
    // file changed meanwhile or it holds fewer bytes than it says.
    bool readAll(std::string& contents);

private:
    void open(const std::string& path, uint64_t maxBytes);
    void fail(Problem why, int errorNumber);
    size_t readFrom(uint64_t offset, char* data, size_t count); // the bytes read

    int descriptor = -1;
    uint64_t size = 0;
    uint64_t bound = cNoBound;
    Problem problem = none;
    int error = 0;
};

// The whole of a regular file of at most `maxBytes`; false for anything else.
bool readWholeFile(const std::string& path, std::string& contents, uint64_t maxBytes);
