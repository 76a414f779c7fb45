#pragma once

#include <vector>

#include "ui/views/gallery.h"

namespace quelto::app {

// The views' own widgets for the gallery page, one section per view, in tab order.
std::vector<ui::gallery::Section> viewGallerySections();

}  // namespace quelto::app
