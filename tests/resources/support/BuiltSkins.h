#pragma once

// The skins of the built bundle, decoded as the editor decodes them (through the bundle's
// resources), kept for the whole test program.

#include <string>

#include "gui/Bitmap.h"
#include "gui/Color.h"

namespace resources_test {

gui::Bitmap& builtSkin(const std::string& name);

// WCAG 2 contrast ratio of two opaque colours (1 to 21).
double contrast(gui::Color a, gui::Color b);
// A colour with alpha drawn over an opaque one, as the toolkit blends it.
gui::Color over(gui::Color top, gui::Color under);

} // namespace resources_test
