#pragma once

#include <functional>
#include <vector>

// The knob-like controls of an editor window, found by asking what lies under each point.
struct ControlCentre {
    int x;
    int y;
    int id;
};

// For each id that controlAt answers (asked at every second pixel of the width x height window;
// `none` for nothing) whose area is at least minimumSize pixels each way and whose own id lies
// at the area's centre: that centre, in the order of the ids.
std::vector<ControlCentre> findControlCentres(int width, int height, int minimumSize,
                                              const std::function<int(int x, int y)>& controlAt,
                                              int none);
