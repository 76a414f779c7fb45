/*
 * Clicks through a DiagnosticsPane and checks the log file it exports, the preferences it stores
 * and the texts it shows. links() supplies the callbacks: one hands out logPath, the other appends
 * every preference the pane sends to stored. A test clicks the export button, waits with QTRY_*
 * for a status text or a save dialog, and then answers the dialog itself. A test that needs a
 * readable log calls writeLog() before the click.
 */
#include "settings/views/diagnostics_pane.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/views/settings_test_support.h"
#include "ui/action_button.h"

namespace quelto::settings::views {
namespace {

class DiagnosticsPaneTest : public test::SettingsPaneTest {
protected:
    // The inherited dir is constructed before this member, so the initializer can already build a
    // path from it.
    QString logPath = dir.filePath(QStringLiteral("session.log"));
    std::vector<bool> stored;

    DiagnosticsPaneLinks links(std::optional<bool> running = std::nullopt)
    {
        DiagnosticsPaneLinks l;
        l.sessionLogPath = [this] { return logPath; };
        l.crashReportingRunning = running;
        l.setCrashReportingPreference = [this](bool on) { stored.push_back(on); };
        return l;
    }

    void writeLog()
    {
        QJsonObject line{{QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                         {QStringLiteral("level"), QStringLiteral("info")},
                         {QStringLiteral("subsystem"), QStringLiteral("app.quelto.quelto")},
                         {QStringLiteral("category"), QStringLiteral("app")},
                         {QStringLiteral("message"), QStringLiteral("hello")}};
        QFile file(logPath);
        // A failed ASSERT returns from this helper only; the calling test goes on, without a log.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
};

TEST_F(DiagnosticsPaneTest, ReadFailureShowsTheTextAndNoDialog)
{
    // writeLog() is not called here, so the export meets a path with no log behind it.
    DiagnosticsPane pane(prefs, links());
    pane.exportButton()->click();
    QTRY_VERIFY(!pane.statusLabel()->text().isEmpty());
    EXPECT_TRUE(pane.statusLabel()->text().startsWith(QStringLiteral("Failed to read log: ")));
    EXPECT_EQ(pane.saveDialog(), nullptr);
}

TEST_F(DiagnosticsPaneTest, ExportWritesTheChosenFileAndCancelClearsTheStatus)
{
    writeLog();
    DiagnosticsPane pane(prefs, links());
    pane.exportButton()->click();
    QTRY_VERIFY(pane.saveDialog() != nullptr);
    EXPECT_EQ(pane.saveDialog()->windowTitle(), QStringLiteral("Save QUELTO Log"));
    const QString target = dir.filePath(QStringLiteral("support.txt"));
    // Stands in for the user's choice. Emitting the signal does not close the dialog, hence the
    // close() that follows.
    Q_EMIT pane.saveDialog()->fileSelected(target);
    pane.saveDialog()->close();
    QTRY_COMPARE(pane.statusLabel()->text(), QStringLiteral("Log exported to support.txt."));
    EXPECT_EQ(pane.exportButton()->title(), QStringLiteral("Export Log…"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The start of the line holds the varying time, so only the tail is compared. It pins the
    // level in capitals padded to five characters, and no newline after the last entry.
    EXPECT_TRUE(file.readAll().endsWith(" [INFO ] app: hello"));

    QApplication::processEvents();
    pane.exportButton()->click();
    QTRY_VERIFY(pane.saveDialog() != nullptr);
    pane.saveDialog()->reject();
    // There is no wait here: the earlier "Log exported" text must be gone by the time reject()
    // returns.
    EXPECT_TRUE(pane.statusLabel()->text().isEmpty());
}

TEST_F(DiagnosticsPaneTest, RestartNoteFollowsTheSwitchOnlyWithAnEndpoint)
{
    {
        DiagnosticsPane pane(prefs, links(true));
        EXPECT_TRUE(stored.empty());
        EXPECT_TRUE(pane.crashSwitch()->isChecked());
        // The pane is never shown, so isVisible() would be false for each child. isVisibleTo()
        // asks whether the note would appear if the pane did.
        EXPECT_FALSE(pane.restartNote()->isVisibleTo(&pane));
        pane.crashSwitch()->click();
        EXPECT_TRUE(pane.restartNote()->isVisibleTo(&pane));
        EXPECT_EQ(pane.restartNote()->text(), QStringLiteral("Restart QUELTO to apply."));
        pane.crashSwitch()->click();
        EXPECT_FALSE(pane.restartNote()->isVisibleTo(&pane));
        // The first click stores false, which differs from the running true and brings up the
        // note; the second stores true, which matches again and hides it.
        EXPECT_EQ(stored, (std::vector<bool>{false, true}));
    }
    // With no running state to compare against, a changed switch raises no note.
    DiagnosticsPane pane(prefs, links(std::nullopt));
    pane.crashSwitch()->click();
    EXPECT_FALSE(pane.restartNote()->isVisibleTo(&pane));
}

TEST(DiagnosticsArchitecture, NamesTheBuildsProcessor)
{
    EXPECT_EQ(architectureText(QStringLiteral("x86_64")), QStringLiteral("Intel (x86_64)"));
    EXPECT_EQ(architectureText(QStringLiteral("arm64")), QStringLiteral("ARM (arm64)"));
    // A name without a label of its own comes back unchanged instead of as an empty or generic
    // text.
    EXPECT_EQ(architectureText(QStringLiteral("riscv64")), QStringLiteral("riscv64"));
}

}  // namespace
}  // namespace quelto::settings::views
