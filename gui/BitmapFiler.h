#pragma once

#include <istream>
#include <stdexcept>
#include <string>

#include "gui/Color.h"

namespace gui {

class Bitmap;

// The exception of the bitmap loaders: "Unknown file format" from the loader, and the readers'
// own messages.
class EBitmap : public std::runtime_error {
public:
    explicit EBitmap(const std::string& message) : std::runtime_error(message) {}
};

// Reads one image from a stream into its target, for one load.
class BitmapFiler {
public:
    explicit BitmapFiler(Bitmap* target) : target(target) {}
    virtual ~BitmapFiler() = default;
    BitmapFiler(const BitmapFiler&) = delete;
    BitmapFiler& operator=(const BitmapFiler&) = delete;

    // Reads the whole image from the stream into the target.
    virtual void load(std::istream& stream) = 0;

protected:
    // Hands one decoded row (the target's width in colours) to the target.
    void writeLineToBitmap(int y, Color* row);

    Bitmap* target; // not owned
};

// Recognises one image format. Factories register themselves with
// Bitmap::registerFilerFactory when constructed.
class BitmapFilerFactory {
public:
    // Reads as much of the stream as it needs to recognise its format; returns a new filer for
    // the target (owned by the caller), or null when the data is not its format.
    virtual BitmapFiler* createFiler(Bitmap* target, std::istream& stream) = 0;

protected:
    virtual ~BitmapFilerFactory() = default;
};

} // namespace gui
