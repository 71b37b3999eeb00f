#pragma once
// The grid options of a read-only list: the indicator with check boxes, the
// footer with group footers when expanded, rows that grow to their text.
#include "platform/grid/grid_types.h"

namespace forms {

inline GridOptions listGridOptions()
{
    GridOptions o;
    o.checkBoxes = true;
    o.autoRowHeight = true;
    o.editable = false;
    return o;
}

} // namespace forms
