#pragma once

// The measuring core takes the region of interest as plain values. This adapter reads them from
// any region item with the usual accessors (topLeft(), roiWidth(), roiHeight(), roiRotation()),
// so the core needs neither the item's header nor Qt Quick.

#include "OrvellaTypes.h"

#include <optional>

template <class RoiItem>
std::optional<RoiValues> roiValuesOf(const RoiItem* item)
{
    if (!item)
        return std::nullopt;
    const auto topLeft = item->topLeft();
    RoiValues v;
    v.left = topLeft.x();
    v.top = topLeft.y();
    v.width = item->roiWidth();
    v.height = item->roiHeight();
    v.rotation = item->roiRotation();
    return v;
}
