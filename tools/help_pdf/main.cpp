// Lays out one help document (Markdown) as a PDF: quelto_help_pdf <source.md> <target.pdf>.
// Run at build time; it needs no display.

#include <QGuiApplication>
#include <QTextStream>

#include "app/help_documents.h"

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: quelto_help_pdf <source.md> <target.pdf>\n";
        return 2;
    }
    const quelto::Result<void> built = quelto::app::buildHelpPdf(args.at(1), args.at(2));
    if (!built) {
        err << built.error().message << '\n';
        return 1;
    }
    return 0;
}
