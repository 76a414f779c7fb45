/*
 * Maps tabs to their stored texts and back; the reverse lookup runs the forward mapping over
 * kAllAppTabs, so a new tab needs both a case here and an entry there.
 */
#include "app/app_tab.h"

namespace quelto::app {

QString appTabRawValue(AppTab tab)
{
    switch (tab) {
        case AppTab::Library:
            return QStringLiteral("library");
        case AppTab::MyTracks:
            return QStringLiteral("myTracks");
        case AppTab::Labels:
            return QStringLiteral("labels");
        case AppTab::Submissions:
            return QStringLiteral("submissions");
    }
    return {};
}

std::optional<AppTab> appTabFromRawValue(QStringView raw)
{
    // The match is exact and case-sensitive: "Library" gives nullopt.
    for (const AppTab tab : kAllAppTabs) {
        if (raw == appTabRawValue(tab)) {
            return tab;
        }
    }
    return std::nullopt;
}

}  // namespace quelto::app
