/*
 * Connects a track inspector to the stored settings in two halves: callbacks that read a setting
 * when asked, and signal handlers that tell the model when one has changed. The callbacks keep no
 * copy, so a model told of a change reads the new value through them.
 */
#include "app/views/inspector_settings.h"

#include "app/app_notifications.h"
#include "labels/reference_curve_store.h"
#include "labels/scoring_strictness.h"
#include "platform/preferences.h"

namespace quelto::app {

void readInspectorSettings(inspector::TrackInspectorView::Links& links, Preferences& settings)
{
    // The callbacks hold this bare pointer, so the preferences must outlive the links.
    Preferences* stored = &settings;
    links.model.storedCurve = [stored] {
        return stored->stringValue(QString::fromLatin1(labels::kFrequencyReferenceCurveKey))
            .value_or(QStringLiteral("electronic"));
    };
    links.model.labelMatchesShown = [stored] {
        // The fallback covers a missing value only: with nothing stored the result is 5, while a
        // stored 0 is passed on as 0.
        return int(stored->intValue(QStringLiteral("labelMatchesShown")).value_or(5));
    };
    links.model.strictnessText = [stored] {
        return stored->stringValue(labels::kFitScoringStrictnessKey.toString())
            .value_or(QStringLiteral("balanced"));
    };
    links.model.strictness = [stored] { return labels::currentStrictness(*stored); };
}

void followInspectorSettings(inspector::TrackInspectorModel& model, Preferences& settings,
                             NotificationBus* bus)
{
    inspector::TrackInspectorModel* shown = &model;
    // The model is the connection's context object, so Qt drops the connection when the model is
    // destroyed.
    QObject::connect(&settings, &Preferences::changed, shown, [shown](const QString& key) {
        if (key == QLatin1String(labels::kFrequencyReferenceCurveKey)) {
            shown->followStoredCurve();
        } else if (key == QLatin1String("labelMatchesShown") ||
                   key == labels::kFitScoringStrictnessKey) {
            shown->followRankingKey();
        }
    });
    // Without a bus the settings are still followed, but not the custom curves.
    if (bus) {
        bus->observe(note::kCustomCurveChanged, shown,
                     [shown](const UserInfo&) { shown->reloadCustomCurves(); });
    }
}

}  // namespace quelto::app
