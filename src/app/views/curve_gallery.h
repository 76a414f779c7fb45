#pragma once

#include <vector>

#include "ui/views/gallery.h"

namespace quelto::app {

// The frequency sheets with sample data, for the gallery: the track comparison (eleven tracks:
// the chart-limit note, a dimmed chart with one line highlighted), the label comparison and the
// create-curve sheet.
std::vector<ui::gallery::Section> curveGallerySections();

}  // namespace quelto::app
