#pragma once

#include "inspector/views/track_inspector_view.h"

namespace quelto {
class Preferences;
}

namespace quelto::app {

class NotificationBus;

// What a tab's track inspector reads from the settings: the stored reference curve, how many
// label matches to show and the scoring strictness.
void readInspectorSettings(inspector::TrackInspectorView::Links& links, Preferences& settings);
// The inspector follows changes of those settings and of the custom curves.
void followInspectorSettings(inspector::TrackInspectorModel& model, Preferences& settings,
                             NotificationBus* bus);

}  // namespace quelto::app
