/*
 * Holds the one definition of each table; constinit rejects any run-time initialisation.
 */
#include "gui/BlendTables.h"

namespace gui {

constinit const MultiplyTable cMultiplyTable;
constinit const DivideTable cDivideTable;
constinit const InterpolateTable cInterpolateTable;

} // namespace gui
