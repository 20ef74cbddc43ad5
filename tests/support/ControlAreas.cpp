/*
 * Samples the window on a two-pixel grid, grows one bounding box per id, then filters the boxes by
 * size and by what lies at their centre.
 */
#include "support/ControlAreas.h"

#include <algorithm>
#include <map>

std::vector<ControlCentre> findControlCentres(int width, int height, int minimumSize,
                                              const std::function<int(int x, int y)>& controlAt,
                                              int none) {
    struct Area {
        // Inverted limits, so the first sample of an id sets all four edges.
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    std::map<int, Area> areas;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            const int id = controlAt(x, y);
            if (id == none)
                continue;
            Area& a = areas[id];
            a.left = std::min(a.left, x);
            a.top = std::min(a.top, y);
            a.right = std::max(a.right, x);
            a.bottom = std::max(a.bottom, y);
        }
    std::vector<ControlCentre> found;
    for (const auto& [id, a] : areas) {
        const ControlCentre centre{(a.left + a.right) / 2, (a.top + a.bottom) / 2, id};
        // The edges are sampled points: a control covering x 10 to 49 is seen from 10 to 48 and
        // measures 38, not 40.
        if (a.right - a.left >= minimumSize && a.bottom - a.top >= minimumSize &&
            controlAt(centre.x, centre.y) == id)
            found.push_back(centre);
    }
    return found;
}
