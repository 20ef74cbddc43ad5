/*
 * Loads the built bundle into the test process, opens its editor on a memory buffer, and reads
 * back pixels, control positions, names and values. The BundleView constructor sets up process,
 * state, buffer and view in that order; the query methods work on what it left in State and return
 * empty results when no process was made. readPng turns a screenshot file into the same RGB
 * layout, so that the two can be compared.
 */
#include "tools/support/EditorView.h"

#include "hostsdk/host/HostBundle.h"
#include "support/ControlAreas.h"
#include "tools/plughost/readers/StateFile.h"
#include "tools/support/Plughost.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tools_test {

// The pointers form a chain: port refers to window, and window.pixels to the storage of pixels.
// Neither State nor that storage may move while the view is open.
struct BundleView::State {
    hostsdk::HostBundle bundle;
    hostsdk::HostProcess* process = nullptr;
    OpaqueWindowPtr window;
    OpaqueGrafPtr port{&window};
    std::vector<unsigned char> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

BundleView::BundleView(const std::string& stateFile) : state(new State) {
    EXPECT_TRUE(state->bundle.open(builtBundle())) << state->bundle.getError();
    if (!state->bundle.getModule())
        return;
    state->process = state->bundle.getModule()->CreateProcess(0x5144736bu /* QDsk */, 0);
    EXPECT_NE(nullptr, state->process);
    if (!state->process)
        return;
    // Restored before the view opens, so that OpenView meets the saved values.
    if (!stateFile.empty()) {
        std::string bytes = readText(stateFile);
        plughost::restoreState(state->process, reinterpret_cast<const uint8_t*>(bytes.data()),
                               bytes.size());
    }
    state->process->GetViewSize(&state->width, &state->height);
    // Four bytes a pixel, zeroed. The vector gets its full size before its address goes to the
    // window; resizing it later could leave that pointer dangling.
    state->pixels.assign(size_t(state->width) * size_t(state->height) * 4, 0);
    state->window.pixels = state->pixels.data();
    state->window.width = state->width;
    state->window.height = state->height;
    EXPECT_EQ(0, state->process->OpenView(&state->port)) << state->process->GetLastError();
}

// The view closes before its process is released, and both come before the delete, which destroys
// the bundle the process came from and the buffer the window points to.
BundleView::~BundleView() {
    if (state->process) {
        state->process->CloseView();
        state->process->Release();
    }
    delete state;
}

Picture BundleView::draw() {
    Picture picture;
    if (!state->process)
        return picture;
    // Rect takes top, left, bottom, right, so the height comes before the width.
    Rect all{0, 0, int16_t(state->height), int16_t(state->width)};
    EXPECT_EQ(0, state->process->DrawView(&all));
    picture.width = state->width;
    picture.height = state->height;
    for (size_t i = 0; i < state->pixels.size(); i += 4)
        picture.rgb.insert(picture.rgb.end(),
                           {state->pixels[i], state->pixels[i + 1], state->pixels[i + 2]});
    return picture;
}

std::vector<ViewControl> BundleView::findControls(int minimumSize) {
    std::vector<ViewControl> found;
    if (!state->process)
        return found;
    auto controlAt = [&](int x, int y) {
        int32_t control = 0;
        state->process->ChooseControl(Point{int16_t(y), int16_t(x)}, &control);
        return int(control);
    };
    for (const ControlCentre& c :
         findControlCentres(state->width, state->height, minimumSize, controlAt, 0))
        found.push_back(ViewControl{c.x, c.y, c.id});
    return found;
}

std::string BundleView::controlName(int32_t control) {
    hostsdk::ControlInfo info{};
    if (!state->process || state->process->GetControlInfo(control, &info) != 0 || !info.names)
        return "";
    std::string names = info.names;
    // Keeps the first line: "Cutoff\nCut" gives "Cutoff", and a name without a line break stays
    // whole.
    return names.substr(0, names.find('\n'));
}

std::vector<int32_t> BundleView::controlValues() {
    std::vector<int32_t> values;
    const int32_t count = state->process ? state->process->GetNumControls() : 0;
    for (int32_t control = 1; control <= count; ++control) {
        int32_t value = 0;
        EXPECT_EQ(0, state->process->GetControlValue(control, &value));
        values.push_back(value);
    }
    return values;
}

// Blackens four squares of 12 by 12 pixels in place. They reach to x 521 and y 507, so the picture
// must be at least 522 wide and 508 high, and width must be its real row length, or the squares
// land elsewhere.
void maskLights(std::vector<unsigned char>& rgb, int width) {
    for (auto [left, top] : {std::pair{5, 496}, {192, 496}, {428, 496}, {510, 404}})
        for (int y = top; y < top + 12; ++y)
            for (int x = left; x < left + 12; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = 0;
}

Picture readPng(const std::string& path) {
    const std::string file = readText(path);
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
               uint32_t(uint8_t(file[at + 2])) << 8 | uint32_t(uint8_t(file[at + 3]));
    };
    Picture picture;
    if (file.size() < 8 || file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0)
        return picture;
    std::string packed;
    int width = 0, height = 0;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12
    // bytes beyond length. The checksum is passed over unread.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(at);
        if (at + 12 + length > file.size())
            return Picture();
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            width = int(be32(at + 8));
            height = int(be32(at + 12));
            if (file[at + 16] != 8 || file[at + 17] != 2)
                return Picture(); // not 8-bit RGB
        } else if (type == "IDAT") {
            // The IDAT chunks together hold one zlib stream, so they are joined before unpacking.
            packed += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Each row starts with a filter byte: a width of 2 gives 7 bytes.
    const size_t row = size_t(width) * 3 + 1;
    std::vector<unsigned char> raw(row * size_t(height));
    uLongf rawSize = uLongf(raw.size());
    if (width <= 0 || height <= 0 ||
        uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return picture;
    for (int y = 0; y < height; ++y) {
        if (raw[size_t(y) * row] != 0)
            return Picture(); // a filtered row: not plughost's
        picture.rgb.insert(picture.rgb.end(), raw.begin() + long(size_t(y) * row + 1),
                           raw.begin() + long(size_t(y + 1) * row));
    }
    picture.width = width;
    picture.height = height;
    return picture;
}

} // namespace tools_test
