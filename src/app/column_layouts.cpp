#include "app/column_layouts.h"

#include "library/library_table_columns.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::app {

void resetColumnLayouts(Preferences& preferences)
{
    const QString defaults = library::encodeColumnLayout(library::defaultColumnLayout());
    preferences.setValue(settings::kLibraryColumnLayout.toString(), defaults);
    preferences.setValue(settings::kMyTracksColumnLayout.toString(), defaults);
    preferences.remove(settings::kLabelsColumnLayout.toString());
}

}  // namespace quelto::app
