#include "app/column_layouts.h"

#include "library/library_table_columns.h"
#include "mytracks/my_tracks_table_model.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::app {

void resetColumnLayouts(Preferences& preferences)
{
    // My Tracks has its own set (a Sent column, a narrower Added): each table its own defaults.
    preferences.setValue(settings::kLibraryColumnLayout.toString(),
                         library::encodeColumnLayout(library::defaultColumnLayout()));
    preferences.setValue(settings::kMyTracksColumnLayout.toString(),
                         library::encodeColumnLayout(library::defaultColumnLayout(mytracks::myTracksColumns())));
    preferences.remove(settings::kLabelsColumnLayout.toString());
}

}  // namespace quelto::app
