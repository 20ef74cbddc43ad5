#pragma once

// Files and folders: listing with a simple wildcard pattern, folder tests and creation, writing
// a whole file, the user's standard folders, and installing a folder tree from the bundle.
// Implemented in platform/posix. Paths are absolute POSIX paths in UTF-8.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// Lists one folder. Entries whose names start with "." never match; symbolic links and special
// files are neither files nor folders, so a listing never leads out of its folder. A name is
// listed with its bytes as they are, UTF-8 or not, so that what is listed can be opened.
class FileEnumerator {
public:
    // files: regular files only; links: symbolic links, whatever they lead to.
    enum Type { files = 0, folders = 1, links = 2 };

    virtual ~FileEnumerator() = default;
    // Advances to the next entry of the wanted type that matches; call it before getFileName.
    virtual bool findNext() = 0;
    // The current entry's name, without its folder.
    virtual std::string getFileName() = 0;
};

// patternPath: a folder, "/", and a file pattern such as "*.qmp", "*", "name.*" or "name.ext".
// "*" stands only for a whole base name or a whole extension. Owned by the caller.
FileEnumerator* createFileEnumerator(const std::string& patternPath, FileEnumerator::Type type);

bool folderExists(const std::string& path);
bool fileExists(const std::string& path); // an existing item that is not a folder

// Makes the folder and any missing parents; true when the folder exists afterwards. "" and "/"
// count as existing; a relative path is never created.
bool createFolder(const std::string& path);

// Writes the whole contents to a hidden temporary file beside `path` and renames the result over
// it, so that no reader ever finds half a file; on failure the old file is left as it was and
// false is returned.
bool writeFileReplacing(const std::string& path, const std::string& contents);

// What a file written in place of `path` would replace. Symbolic links are followed, so that they
// stay in place and the file they lead to gets the new contents; only a regular file, or nothing,
// is ever replaced.
struct FileToReplace {
    enum Kind {
        missing,     // nothing under the name yet
        file,        // a regular file
        nullDevice,  // the system's null device, which discards what is written to it
        notAFile,    // a folder, FIFO, socket or another device
        unreachable, // a link loop, or a name that cannot be looked at
    };
    Kind kind = unreachable;
    std::string path;  // where the links lead; empty when unreachable
    unsigned mode = 0; // the type and permissions of what stands there (st_mode)
    int error = 0;     // why it is unreachable (an errno value)

    // The permissions the file written in its place keeps: its own, but never set-user-ID or
    // set-group-ID, which would hand the owner's rights to contents nobody vetted.
    unsigned keptPermissions() const { return mode & 01777u; }
};
FileToReplace findFileToReplace(const std::string& path);

// Creates a new hidden file beside `path`, open for writing, exclusively and without following a
// link at its name (the name holds the writer's machine, boot and process-id namespace as a tag,
// and its pid); -1 on failure. Leftovers of writers that provably died are removed first.
int createTemporaryFileBeside(const std::string& path, std::string& temporaryPath);

// Writes every byte and retries short writes; false on any error.
bool writeAllBytes(int fd, const char* data, size_t size);

// The standard folders, read from the environment at each call (XDG); never created here.
std::string getDocumentsFolder();       // ${XDG_DOCUMENTS_DIR:-~/Documents}
std::string getProgramFilesFolder();    // the system-wide data folder
std::string getApplicationDataFolder(); // ${XDG_DATA_HOME:-~/.local/share}
// The user's audio folder followed by "/Presets/Quellmark/Quellmark <name>/", or, where there is
// none, the Documents folder followed by "/Quellmark/<name>/"; the Documents one also where it
// exists and the one below the audio folder does not. Always ends with "/".
std::string getProductDefaultPresetFolder(const std::string& shortProductName);

// Copies a folder tree without ever replacing an existing file: files already at the
// destination are kept, so installing again never overwrites what the user changed. A symbolic
// link in the source that leads to a regular file is copied as that file (packages install
// shared data as links); a link that leads nowhere or to anything else (a folder, a FIFO, a
// device) is not followed and cannot be copied, nor can a file larger than `maxFileBytes`.
// Names starting with "." and special files that are no links are not copied. True when every
// file is at its name afterwards, whoever put it there.
bool copyFolderContents(const std::string& source, const std::string& destination,
                        uint64_t maxFileBytes = std::numeric_limits<uint64_t>::max());

// Copies the bundle resource folder of that name into the destination, if the bundle has one,
// each file within the bound of the reader that will read it.
// False when something missing could not be copied; a bundle without that folder has nothing to
// copy.
bool installFolderFromResource(const std::string& resourceFolderName,
                               const std::string& destination, uint64_t maxFileBytes);
