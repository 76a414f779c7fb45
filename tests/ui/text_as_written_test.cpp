// Names from the user's files and typing are drawn with the glyphs of the characters they hold:
// no face's contextual alternates turn "5000x5000" into "5000×5000" or "->" into an arrow.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <memory>
#include <vector>

#include "import/import_session_store.h"
#include "import/views/import_progress_sheet.h"
#include "library/library_table_model.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "platform/preferences.h"
#include "ui/application_look.h"
#include "ui/views/paragraph_label.h"
#include "ui/theme.h"
#include "ui/ui_face.h"
#include "ui/painted_text.h"
#include "ui/ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;
using test::DrawnText;
using test::paintedTexts;

// The glyphs shaping gives `text` in `font`, next to the glyphs the face maps its characters
// to; they agree when every glyph drawn is one of the text's own characters.
struct Glyphs {
    QList<quint32> shaped;
    QList<quint32> ofCharacters;
    QString face;
};

Glyphs glyphsOf(const DrawnText& drawn)
{
    QTextLayout layout(drawn.text, drawn.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Glyphs glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs.shaped += run.glyphIndexes();
        glyphs.face += run.rawFont().familyName();
        // A name of Latin letters, digits and punctuation: one run in one face.
        glyphs.ofCharacters += run.rawFont().glyphIndexesForString(drawn.text);
    }
    return glyphs;
}

// File names and titles with digits around an "x" and an arrow spelled in two characters.
const QString kNames[] = {
    u"cover-5000x5000.flac"_s,
    u"clip 1920x1080"_s,
    u"stomp 2x4"_s,
    u"intro->drop.wav"_s,
};

// Checks each painted run that holds `name`; fails when none does.
void expectDrawnAsWritten(const std::vector<DrawnText>& texts, const QString& name,
                          const char16_t* face = kUiFaceFamily)
{
    int found = 0;
    for (const DrawnText& drawn : texts) {
        if (!drawn.text.contains(name)) {
            continue;
        }
        ++found;
        const Glyphs glyphs = glyphsOf(drawn);
        EXPECT_EQ(glyphs.shaped, glyphs.ofCharacters)
            << "\"" << drawn.text.toStdString() << "\" in " << glyphs.face.toStdString();
        EXPECT_EQ(glyphs.face, QString::fromUtf16(face)) << "the interface's look";
    }
    EXPECT_GT(found, 0) << "\"" << name.toStdString() << "\" was not painted";
}

class TextAsWritten : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        setUpApplicationLook();  // as the app does before its first window
    }
};

// The import sheet's line names the file being imported as its name is written.
TEST_F(TextAsWritten, TheImportSheetsFileLine)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(u"settings.json"_s));
    import::ImportSessionStore store;
    store.setShowingImportSheet(true);
    import::ImportProgressSheet sheet(store, prefs, [] {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        import::ImportProgress progress;
        progress.total = 4;
        progress.processed = 1;
        progress.currentFileName = name;
        store.setImportProgress(progress);
        ASSERT_EQ(sheet.currentFileLabel()->text(), name);
        expectDrawnAsWritten(paintedTexts(&sheet), name);
    }
}

// The Library table's title cells show the titles as they are written.
TEST_F(TextAsWritten, TheLibraryTablesTitles)
{
    library::TrackList list;
    std::vector<storage::Track> tracks;
    for (const QString& name : kNames) {
        storage::Track track;
        track.id = storage::TrackId{u"T%1"_s.arg(tracks.size())};
        track.filePath = u"/music/"_s + name;
        track.title = name;
        tracks.push_back(track);
    }
    list.replaceAll(std::move(tracks));
    library::LibraryTableModel model(list);
    library::LibraryTrackTable table(model);
    table.resize(1200, 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const std::vector<DrawnText> texts = paintedTexts(&table);
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        expectDrawnAsWritten(texts, name);
    }
}

// Paths and cells shown in the monospaced face (the diagnostics' folders, a label sheet's CSV
// cells) read as written too: no "->" or "!=" drawn as one joined sign.
TEST_F(TextAsWritten, TheMonospacedFace)
{
    const QString names[] = {u"/music/intro->drop"_s, u"bpm != 128, key <= 5A"_s,
                             u"cover-5000x5000.flac"_s};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QLabel label(name);
        label.setFont(theme::monospacedFont(12));
        label.adjustSize();
        expectDrawnAsWritten(paintedTexts(&label), name, kUiMonoFamily);
    }
}

}  // namespace
}  // namespace quelto::ui
