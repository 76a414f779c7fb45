#pragma once

#include "curves/curve_sheet_links.h"

namespace quelto::app {

class AppContext;

// The frequency sheets' links on the running application: the library's pool, the custom-curve
// store, the spectrum cache, the setting and "app.quelto.customCurveChanged" on the bus. The
// context must outlive every sheet opened with them.
curves::CurveSheetLinks curveSheetLinks(AppContext& context);

}  // namespace quelto::app
