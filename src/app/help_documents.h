#pragma once

#include <QString>
#include <QStringList>

#include "app/app_links.h"

namespace quelto::app {

// The help documents shipped with the app.
inline constexpr auto kUserGuide = "quelto-user-guide";
inline constexpr auto kFaq = "quelto-faq";

// Where shipped documents are looked for, in order: share/quelto/help beside the executable's
// prefix (<bin>/../share/quelto/help), then the source tree's data/share/help for development
// builds.
QStringList helpDocumentFolders();

// The path of "<name>.pdf" in the first folder that has it; empty when none does.
QString bundledDocumentPath(const QString& name, const QStringList& folders);

// Opens "<name>.pdf" with the desktop's default application. A missing document is logged
// (stage "help_pdf_missing") and reported; the user is shown nothing.
void openBundledPDF(const QString& name, const QStringList& folders = helpDocumentFolders(),
                    const UrlOpener& opener = {});

}  // namespace quelto::app
