#pragma once

// The product's editor view reached in this process through the built bundle's entry point,
// as plughost reaches it: its picture, drawn offscreen, and its controls, found by asking it.

#include <cstdint>
#include <string>
#include <vector>

namespace tools_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top down, three bytes a pixel
};

// A parameter control of the editor: its centre in window coordinates and its host control.
struct ViewControl {
    int x = 0;
    int y = 0;
    int32_t control = 0;
};

class BundleView {
public:
    // A process of the built bundle (QDsk), restored from a plughost state file when one is
    // named, with its editor open offscreen. Fails the test when any of it fails.
    explicit BundleView(const std::string& stateFile = "");
    ~BundleView();
    BundleView(const BundleView&) = delete;
    BundleView& operator=(const BundleView&) = delete;

    Picture draw();
    // Knob-like parameter controls: those whose area, as the editor answers for it, is at
    // least min x min pixels, each at the middle of that area.
    std::vector<ViewControl> findControls(int minimumSize = 16);
    std::string controlName(int32_t control);
    // The value of every control, control 1 first.
    std::vector<int32_t> controlValues();

private:
    struct State;
    State* state;
};

// The lights that follow the running engine left out of a picture of the editor (their places
// are the product's): a process that rendered shows them otherwise than one that did not.
void maskLights(std::vector<unsigned char>& rgb, int width);

// An RGB PNG as plughost writes it (8-bit RGB, unfiltered rows); an empty picture otherwise.
Picture readPng(const std::string& path);

} // namespace tools_test
