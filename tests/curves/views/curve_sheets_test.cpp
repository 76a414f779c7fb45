/*
 * Drives the two comparison sheets and the create sheet as real widgets, with in-memory links in
 * place of the database and settings. The fakes answer with ready futures, or with a promise the
 * test completes when it wants a late result. Results may reach a sheet through the event loop, so
 * a test opens the sheet, waits until a page, field or flag shows the arrival, and then reads the
 * widgets and the model. Names, curve changes, failures and closing in the middle of work are
 * covered, and a last optional test saves pictures.
 */
#include "curves/views/curve_sheets.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "curves/views/comparison_chart_view.h"
#include "curves/views/comparison_sheet.h"
#include "curves/views/create_curve_sheet.h"
#include "curves/views/curve_picker.h"
#include "labels/labels_strings.h"
#include "labels/reference_curve.h"
#include "ui/menu_names.h"
#include "ui/painted_text.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"
#include "ui/views/paragraph_label.h"

namespace quelto::curves {
namespace {

using labels::CustomReferenceCurve;

// Runs the event loop in slices of up to 10 ms, so that queued results and timers are delivered
// while waiting. The condition is evaluated once more at the end, so one met in the last slice
// still counts. It may run many times and should have no side effects.
template <class Pred>
bool waitUntil(Pred pred, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pred();
}

// Scaling every band alike gives a uniform deviation from the electronic curve: a factor of 10 is
// 10 dB in each band, and so 10 dB as the overall figure.
std::vector<double> electronicScaled(double factor)
{
    const auto& bands = labels::reference_curve::bands(labels::ReferenceCurve::Electronic);
    std::vector<double> values(bands.begin(), bands.end());
    for (double& v : values) {
        v *= factor;
    }
    return values;
}

QString spectrumJson(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values) {
        // Seventeen significant digits bring a double back unchanged, so figures computed from the
        // text match those of the original values.
        parts << QString::number(v, 'g', 17);
    }
    return u'[' + parts.join(u',') + u']';
}

// The reference is flat and the variance is zero except in the last band. That is enough for a
// corridor, which has a point for every band even where its width is zero.
CustomReferenceCurve curve(const char* id, const char* name)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"),
            QStringLiteral("[0,0,0,0,0,0,0,0,0,0.0025]"), 3, QStringLiteral("2026-01-01T00:00:00Z")};
}

// Links over plain values, counting what the sheets ask for.
struct FakeApp {
    // The links capture this object and read these fields when called, not when links() runs. A
    // test can therefore change them while a sheet is open, but the object must outlive the sheet.
    QString defaultKey = QStringLiteral("electronic");
    QList<CustomReferenceCurve> curves;
    std::vector<storage::Track> tracks;
    std::vector<ComparisonEntry> labelEntries;
    int curveReads = 0;
    int trackReads = 0;
    // Holds the sheet's own callback; a test calls it to play the part of a curve change notice.
    std::function<void()> curveChanged;
    QObject work;

    CurveSheetLinks links()
    {
        // Just the reading links are set. The comparison sheets have to work without the ones that
        // create curves or announce changes.
        CurveSheetLinks l;
        l.defaultCurveKey = [this] { return defaultKey; };
        l.fetchCurves = [this] {
            ++curveReads;
            return QtFuture::makeReadyFuture(curves);
        };
        // The context object is ignored, so nothing disconnects the callback when the sheet goes;
        // call it while the sheet is open.
        l.observeCurveChanged = [this](QObject*, std::function<void()> onChange) { curveChanged = onChange; };
        l.fetchTracks = [this](const QStringList&) {
            // The ids are ignored: whatever a test asks for, it gets `tracks`.
            ++trackReads;
            return QtFuture::makeReadyFuture(tracks);
        };
        l.loadLabelEntries = [this](const QStringList&) { return QtFuture::makeReadyFuture(labelEntries); };
        l.workContext = &work;
        return l;
    }
};

// The artist stays unset; tests that show one add it themselves.
storage::Track track(const char* title, const std::vector<double>& spectrum)
{
    storage::Track t;
    t.title = QString::fromUtf8(title);
    t.bandSpectrum = spectrumJson(spectrum);
    return t;
}

// The open functions are used through plain QDialog pointers; the cast gives access to the model,
// rows and picker.
ComparisonSheet* sheetOf(QDialog* dialog) { return qobject_cast<ComparisonSheet*>(dialog); }

// Finds a label by object name, so renaming the labels in a row breaks the callers.
QLabel* rowLabel(QWidget* row, const char* name) { return row->findChild<QLabel*>(QString::fromUtf8(name)); }

// The comparison's curve picker lists a custom curve by the same row as the Audio settings:
// a 200-character name is cut as the menus cut names, whole in the entry's tooltip.
TEST(CurvePickerTest, ALongCustomNameIsCutWithTheWholeNameAsTooltip)
{
    QString name;
    // The phrase has 35 characters: six rounds give 210, which are then cut to exactly 200.
    while (name.size() < 200) {
        name += QStringLiteral("Warm Analogue Deep House Reference ");
    }
    name.truncate(200);
    QComboBox picker;
    const labels::CustomReferenceCurve curve{QStringLiteral("C1"), name, QStringLiteral("[]"),
                                             std::nullopt, 3, QStringLiteral("2026-01-01T00:00:00Z")};
    // A custom curve is selected by the prefix "custom:" and its id. A valid current index
    // afterwards shows that the key matched an entry.
    fillCurvePicker(&picker, {curve}, QStringLiteral("custom:C1"));
    const int entry = picker.currentIndex();
    ASSERT_GE(entry, 0);
    EXPECT_TRUE(picker.itemText(entry).endsWith(u'…')) << picker.itemText(entry).toStdString();
    // The cut is made by painted width, not by a number of characters, so it is measured with the
    // picker's own font.
    EXPECT_LE(QFontMetricsF(picker.font()).horizontalAdvance(picker.itemText(entry)), ui::kNameWidth);
    EXPECT_EQ(ui::test::toolTipOneLine(picker.itemData(entry, Qt::ToolTipRole).toString()), name);
}

TEST(TrackComparisonSheetTest, OpensOnTheSettingAndFollowsCurveChangesOnly)
{
    FakeApp app;
    app.defaultKey = QStringLiteral("custom:C1");
    app.curves = {curve("C1", "Mine")};
    app.tracks = {track("Close", electronicScaled(1.0)), track("Far", electronicScaled(10))};
    std::unique_ptr<QDialog> dialog(openTrackComparison(app.links(), {QStringLiteral("a"), QStringLiteral("b")}, nullptr));
    ComparisonSheet* sheet = sheetOf(dialog.get());
    // The body's pages are 0 while loading, 1 for the empty text and 2 for the chart and list.
    ASSERT_TRUE(waitUntil([&] { return sheet->body()->currentIndex() == 2; }));
    EXPECT_EQ(sheet->curvePicker()->currentData().toString(), QStringLiteral("custom:C1"));
    // C1 carries a variance, so the corridor has all ten points.
    EXPECT_EQ(sheet->model().corridor().size(), 10u);
    // Two tracks fit in the chart, so the whole row holding the note is hidden.
    EXPECT_TRUE(sheet->noteLabel()->parentWidget()->isHidden());

    // The picker changes the sheet's curve; nothing is written anywhere (the links cannot).
    const int hipHop = sheet->curvePicker()->findData(QStringLiteral("hipHop"));
    // QComboBox sends activated for a user's choice, not for an index set from code, so the test
    // emits the signal itself.
    sheet->curvePicker()->setCurrentIndex(hipHop);
    Q_EMIT sheet->curvePicker()->activated(hipHop);
    EXPECT_TRUE(sheet->model().curve().asBuiltIn());
    // The chosen built-in curve brings no corridor, so the one of C1 must be gone.
    EXPECT_TRUE(sheet->model().corridor().empty());

    // A curve change reloads the curves, not the tracks; a deleted chosen curve: no selection,
    // electronic.
    sheet->curvePicker()->setCurrentIndex(sheet->curvePicker()->findData(QStringLiteral("custom:C1")));
    // C1 has to be the chosen curve again, or its removal would not test the loss of a selection.
    Q_EMIT sheet->curvePicker()->activated(sheet->curvePicker()->currentIndex());
    app.curves.clear();
    ASSERT_TRUE(app.curveChanged);
    // The fake sends no notice when its list changes; this call is what makes the sheet read the
    // curves again.
    app.curveChanged();
    ASSERT_TRUE(waitUntil([&] { return sheet->model().customCurves().isEmpty(); }));
    EXPECT_EQ(app.trackReads, 1);
    // One read on opening and one for the change.
    EXPECT_EQ(app.curveReads, 2);
    // The picker shows no selection although the comparison already uses electronic.
    EXPECT_EQ(sheet->curvePicker()->currentIndex(), -1);
    EXPECT_EQ(sheet->model().curve().storageKey(), QStringLiteral("electronic"));
    // No substitute entry is added for the curve that went away.
    EXPECT_EQ(sheet->curvePicker()->findText(QStringLiteral("Custom")), -1);
}

TEST(TrackComparisonSheetTest, ElevenTracksShowTheNoteAndAllRows)
{
    FakeApp app;
    for (int i = 0; i < 11; ++i) {
        // Track i deviates by 10·log10(1 + i) dB, from 0 dB up to about 10.4 dB for the eleventh.
        // Ascending order is therefore the same as loading order.
        app.tracks.push_back(track("T", electronicScaled(1.0 + i)));
    }
    app.tracks.push_back(storage::Track{});  // no spectrum: nowhere
    std::unique_ptr<QDialog> dialog(openTrackComparison(app.links(), {QStringLiteral("x")}, nullptr));
    ComparisonSheet* sheet = sheetOf(dialog.get());
    ASSERT_TRUE(waitUntil([&] { return sheet->body()->currentIndex() == 2; }));
    EXPECT_FALSE(sheet->noteLabel()->parentWidget()->isHidden());
    EXPECT_EQ(sheet->noteLabel()->text(),
              QStringLiteral("Showing first 10 of 11 tracks in chart. All tracks appear in the list."));
    const QList<QWidget*> rows = sheet->rows();
    ASSERT_EQ(rows.size(), 11);
    // The eleventh track (largest deviation, last ascending) has a clear swatch.
    EXPECT_EQ(rows.last()->objectName(), QStringLiteral("row10"));
    // Only ten entries have a line in the chart; the eleventh has no line colour to show.
    EXPECT_TRUE(rows.last()->findChild<QWidget*>(QStringLiteral("clearSwatch")));
    EXPECT_TRUE(rows.first()->findChild<QWidget*>(QStringLiteral("swatch")));

    EXPECT_EQ(sheet->sortButton()->property("chevron").toString(), QStringLiteral("chevron.up"));
    sheet->toggleSort();
    EXPECT_EQ(sheet->sortButton()->property("chevron").toString(), QStringLiteral("chevron.down"));
    // Rows are named after the entry's index, not their place in the list, so row10 keeps its name
    // when it moves to the top. The rows are fetched again because `rows` holds the earlier order.
    EXPECT_EQ(sheet->rows().first()->objectName(), QStringLiteral("row10"));

    // A click highlights, a second click clears.
    QTest::mouseClick(sheet->rows().first(), Qt::LeftButton);
    // The highlight also holds the entry's index, and an entry outside the chart can be
    // highlighted too.
    EXPECT_EQ(sheet->model().highlighted(), 10);
    sheet->clickRow(10);
    EXPECT_FALSE(sheet->model().highlighted());
}

TEST(TrackComparisonSheetTest, LoadingUntilTracksThenEmptyTextWithoutSpectra)
{
    FakeApp app;
    std::unique_ptr<QDialog> none(openTrackComparison(app.links(), {QStringLiteral("gone")}, nullptr));
    // A fixed wait, because the test has to show that the page does not change; waiting for a
    // condition cannot show that.
    QTest::qWait(50);
    EXPECT_EQ(sheetOf(none.get())->body()->currentIndex(), 0);  // still "Loading…"

    // A track that was found but has nine values leads to the empty text, while a result with no
    // tracks at all leaves the sheet loading.
    app.tracks = {track("Nine", std::vector<double>(9, 0.1))};
    std::unique_ptr<QDialog> dialog(openTrackComparison(app.links(), {QStringLiteral("a")}, nullptr));
    ComparisonSheet* sheet = sheetOf(dialog.get());
    ASSERT_TRUE(waitUntil([&] { return sheet->body()->currentIndex() == 1; }));
    auto* empty = qobject_cast<QLabel*>(sheet->body()->currentWidget());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("None of the selected tracks have frequency data. Analyze them first."));
}

TEST(LabelComparisonSheetTest, RowsCountTracksAndColourFigures)
{
    FakeApp app;
    // 10·log10(f) = 1.96 dB and 4.5 dB in every band.
    app.labelEntries = {{QStringLiteral("Acme"), QStringLiteral("1 track"), electronicScaled(std::pow(10, 0.196))},
                        {QStringLiteral("Bolt"), QStringLiteral("2 tracks"), electronicScaled(std::pow(10, 0.45))}};
    // The fake returns both entries although one name is asked for.
    std::unique_ptr<QDialog> dialog(openLabelComparison(app.links(), {QStringLiteral("Acme")}, nullptr));
    ComparisonSheet* sheet = sheetOf(dialog.get());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Compare Label Profiles"));
    ASSERT_TRUE(waitUntil([&] { return sheet->body()->currentIndex() == 2; }));
    const QList<QWidget*> rows = sheet->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rowLabel(rows[0], "subtitle")->text(), QStringLiteral("1 track"));
    EXPECT_EQ(rowLabel(rows[0], "figure")->text(), QStringLiteral("2.0 dB"));
    // 1.96 dB is shown as 2.0 dB but coloured by the unrounded value, which is still below the 2
    // dB limit for green.
    EXPECT_EQ(rowLabel(rows[0], "figure")->palette().color(QPalette::WindowText), ui::theme::colorGreen());
    EXPECT_EQ(rowLabel(rows[1], "figure")->text(), QStringLiteral("4.5 dB"));
    // The limit itself counts: 4.5 dB is already orange.
    EXPECT_EQ(rowLabel(rows[1], "figure")->palette().color(QPalette::WindowText), ui::theme::colorOrange());
}

// Names written like markup, as a file's tags or a label's CSV may hold them.
const QString kMarkupNames[] = {QStringLiteral("<b>A&R</b> <i>x"), QStringLiteral("&lt;Warm&gt; & <br>")};

// A track's title and artist and a label's name are shown in the rows as written, never read as
// markup.
TEST(ComparisonSheetTest, RowsShowNamesAsWritten)
{
    for (const QString& name : kMarkupNames) {
        SCOPED_TRACE(name.toStdString());
        FakeApp app;
        storage::Track written = track("", electronicScaled(1.0));
        written.title = name;
        // The prefix tells the artist's text from the title's, so the check below covers both
        // labels and their order.
        written.artist = QStringLiteral("by ") + name;
        app.tracks = {written};
        app.labelEntries = {{name, QStringLiteral("1 track"), electronicScaled(1.0)}};
        std::unique_ptr<QDialog> tracks(openTrackComparison(app.links(), {QStringLiteral("T1")}, nullptr));
        ASSERT_TRUE(waitUntil([&] { return sheetOf(tracks.get())->body()->currentIndex() == 2; }));
        QWidget* row = sheetOf(tracks.get())->rows().value(0);
        ASSERT_TRUE(row);
        // The expected text is the title followed directly by the artist, since the row's texts
        // are compared as one string.
        EXPECT_TRUE(ui::test::paintsAsWritten(row, name + QStringLiteral("by ") + name))
            << "the title and the artist: " << ui::test::paintedText(row).toStdString();

        std::unique_ptr<QDialog> labels(openLabelComparison(app.links(), {name}, nullptr));
        ASSERT_TRUE(waitUntil([&] { return sheetOf(labels.get())->body()->currentIndex() == 2; }));
        row = sheetOf(labels.get())->rows().value(0);
        ASSERT_TRUE(row);
        EXPECT_TRUE(ui::test::paintsAsWritten(row, name + QStringLiteral("1 track")))
            << "the label: " << ui::test::paintedText(row).toStdString();
    }
}

TEST(LabelComparisonSheetTest, NoProfilesShowTheLabelsEmptyText)
{
    // No label entries are set. Unlike a track result without tracks, an empty label result does
    // move the sheet on to its empty text.
    FakeApp app;
    std::unique_ptr<QDialog> dialog(openLabelComparison(app.links(), {QStringLiteral("Acme")}, nullptr));
    ComparisonSheet* sheet = sheetOf(dialog.get());
    ASSERT_TRUE(waitUntil([&] { return sheet->body()->currentIndex() == 1; }));
    EXPECT_EQ(qobject_cast<QLabel*>(sheet->body()->currentWidget())->text(),
              QStringLiteral("None of the selected labels have analyzed tracks with frequency data."));
}

TEST(ComparisonSheetLifetimeTest, ClosedMidLoadDropsLateResults)
{
    FakeApp app;
    // An open promise keeps the load unfinished until the test completes it, after the sheet is
    // gone.
    QPromise<std::vector<ComparisonEntry>> pending;
    CurveSheetLinks links = app.links();
    links.loadLabelEntries = [&pending](const QStringList&) { return pending.future(); };
    // A QPointer, since the sheet deletes itself on closing: an owning pointer would delete it a
    // second time, and this one turns null so that the test can see the deletion.
    QPointer<QDialog> dialog = openLabelComparison(links, {QStringLiteral("Acme")}, nullptr);
    pending.start();
    dialog->close();  // deletes itself
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    // The sheet no longer exists here, so the handling of this result must not reach into it.
    pending.addResult(std::vector<ComparisonEntry>{{QStringLiteral("Acme"), QString(), electronicScaled(1)}});
    pending.finish();
    // Gives a queued continuation the chance to run before the test ends. Nothing is compared
    // afterwards; getting through without a crash is the check.
    QTest::qWait(20);
    SUCCEED();
}

// --- the create sheet ---

struct FakeStore {
    Result<qint64> count = qint64(0);
    // Three outcomes are possible: a failure, a success without a curve because no track had data,
    // and a success with a computation. The default is the last, with four source tracks.
    Result<std::optional<labels::CurveComputation>> computed =
        std::optional(labels::CurveComputation{{}, {}, 4});
    Result<void> saved = {};
    std::vector<QString> events;  // "compute", "create:<name>", "post"
    // When set, createCurve returns this promise's future and the test decides when the save ends.
    // When empty, the save is answered at once with `saved`.
    std::optional<QPromise<Result<void>>> heldSave;
    QObject work;

    CurveSheetLinks links()
    {
        CurveSheetLinks l;
        l.countCurves = [this] { return QtFuture::makeReadyFuture(count); };
        l.computeCurve = [this](const QStringList&) {
            // Events are noted when a link is called, not when its future finishes, so "create" in
            // the list means a save was started and may still be running.
            events.push_back(QStringLiteral("compute"));
            return QtFuture::makeReadyFuture(computed);
        };
        l.createCurve = [this](const QString& name, const labels::CurveComputation&) {
            events.push_back(QStringLiteral("create:") + name);
            if (heldSave) {
                return heldSave->future();
            }
            return QtFuture::makeReadyFuture(saved);
        };
        l.postCurveChanged = [this] { events.push_back(QStringLiteral("post")); };
        l.workContext = &work;
        return l;
    }
};

// The sheet captures links into `store`, so the store must outlive the sheet and any save still
// running. The ids are made up; only their number matters.
CreateCustomCurveSheet* createSheet(FakeStore& store, int tracks, std::function<void(const QString&)> onSaved = {})
{
    QStringList ids;
    for (int i = 0; i < tracks; ++i) {
        ids << QStringLiteral("t%1").arg(i);
    }
    return qobject_cast<CreateCustomCurveSheet*>(openCreateCustomCurve(store.links(), ids, nullptr, std::move(onSaved)));
}

TEST(CreateCurveSheetTest, ProposesTheNextNumberAndCountsTheSelection)
{
    EXPECT_EQ(computingFromText(1), QStringLiteral("Computing from 1 track"));
    EXPECT_EQ(computingFromText(0), QStringLiteral("Computing from 0 tracks"));
    EXPECT_EQ(computingFromText(2), QStringLiteral("Computing from 2 tracks"));
    // The proposed number is the count plus one. If counting fails, the name starts at 1 instead
    // of showing an error.
    EXPECT_EQ(suggestedCurveName(Result<qint64>(qint64(2))), QStringLiteral("Custom Curve 3"));
    EXPECT_EQ(suggestedCurveName(fail(QStringLiteral("database"), 1, QStringLiteral("x"))),
              QStringLiteral("Custom Curve 1"));

    FakeStore store;
    store.count = qint64(2);  // curves 1 and 3 stored, 2 deleted
    std::unique_ptr<CreateCustomCurveSheet> sheet(createSheet(store, 1));
    EXPECT_EQ(sheet->countLabel()->text(), QStringLiteral("Computing from 1 track"));
    // The selection's count is there at once, but the name waits for the stored curves to be
    // counted. Tests that type a name wait for this first, so that the proposal is in place before
    // they replace it.
    ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Custom Curve 3"));
}

TEST(CreateCurveSheetTest, BlankNameKeepsCreateOffAndReturnDoesNothing)
{
    FakeStore store;
    std::unique_ptr<CreateCustomCurveSheet> sheet(createSheet(store, 3));
    ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
    // Spaces alone count as blank even though the field is not empty.
    sheet->nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // Called directly, past the disabled button and the Return key, to show that createCurve
    // itself refuses a blank name.
    sheet->createCurve();
    // Not even the computation was started.
    EXPECT_TRUE(store.events.empty());
    EXPECT_TRUE(sheet->isVisible());
}

TEST(CreateCurveSheetTest, FailuresKeepTheSheetEditable)
{
    struct Case {
        const char* name;
        Result<std::optional<labels::CurveComputation>> computed;
        Result<void> saved;
        QString message;
    };
    // One failure for each stage: a computation that finds no data, a save that is refused, and a
    // computation that fails. The first two have fixed texts, the last shows the message of the
    // error itself.
    const Case cases[] = {
        {"no data", std::optional<labels::CurveComputation>(), {},
         QStringLiteral("None of the selected tracks have frequency data. Analyze them first.")},
        {"duplicate", std::optional(labels::CurveComputation{}),
         fail(labels::referenceCurveError(labels::ReferenceCurveErrorCode::DuplicateName)),
         QStringLiteral("A custom curve with this name already exists.")},
        {"database", fail(QStringLiteral("database"), 5, QStringLiteral("disk I/O error")), {},
         QStringLiteral("disk I/O error")},
    };
    for (const Case& c : cases) {
        FakeStore store;
        store.computed = c.computed;
        store.saved = c.saved;
        std::unique_ptr<CreateCustomCurveSheet> sheet(createSheet(store, 2));
        ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
        sheet->createCurve();
        ASSERT_TRUE(waitUntil([&] { return !sheet->isComputing(); })) << c.name;
        EXPECT_EQ(sheet->errorLabel()->plainText(), c.message) << c.name;
        // The name can be corrected and the creation tried again without reopening the sheet.
        EXPECT_TRUE(sheet->nameField()->isEnabled()) << c.name;
        EXPECT_FALSE(sheet->succeeded()) << c.name;
        // Nothing was stored, so no change may be announced.
        EXPECT_EQ(std::count(store.events.begin(), store.events.end(), QStringLiteral("post")), 0) << c.name;
    }
}

TEST(CreateCurveSheetTest, SavePostsBeforeTheConfirmationAndHandsBackLater)
{
    FakeStore store;
    QStringList savedNames;
    QElapsedTimer sinceSave;
    // Stays at −1 until the name is handed back, so a callback that came too early or not at all
    // cannot pass the check on the delay.
    qint64 handedBackAfter = -1;
    // The sheet closes itself after handing back.
    QPointer<CreateCustomCurveSheet> sheet = createSheet(store, 10, [&](const QString& name) {
        savedNames << name;
        handedBackAfter = sinceSave.elapsed();
    });
    ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
    // The spaces must survive: the name is stored, confirmed and handed back as typed, and
    // trimming serves just to tell whether it is blank.
    sheet->nameField()->setText(QStringLiteral("  Warm  "));
    sheet->createCurve();
    ASSERT_TRUE(waitUntil([&] { return sheet->succeeded(); }));
    // Started once the confirmation is seen, so the time measured is how long it stays up before
    // the name is handed back.
    sinceSave.start();
    ASSERT_EQ(store.events.size(), 3u);
    EXPECT_EQ(store.events[1], QStringLiteral("create:  Warm  "));
    EXPECT_EQ(store.events[2], QStringLiteral("post"));  // already posted when the confirmation shows
    EXPECT_EQ(sheet->savedLabel()->plainText(), QStringLiteral("Saved '  Warm  '"));
    EXPECT_FALSE(sheet->createButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !savedNames.isEmpty(); }, 3000));
    EXPECT_EQ(savedNames, QStringList{QStringLiteral("  Warm  ")});
    // The confirmation has to stay readable for a moment; handing back at once would fail here.
    EXPECT_GE(handedBackAfter, 700);
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

// The name as typed, in the confirmation or in a failure that quotes it, is shown as written:
// never read as markup.
TEST(CreateCurveSheetTest, ATypedNameIsShownAsWritten)
{
    for (const bool fails : {false, true}) {
        for (const QString& typed : kMarkupNames) {
            SCOPED_TRACE((fails ? "failed: " : "saved: ") + typed.toStdString());
            const QString failure = QStringLiteral("a curve named %1 could not be stored").arg(typed);
            FakeStore store;
            // The failure quotes the typed name, so the error label is tested with the same markup
            // as the confirmation.
            store.saved = fails ? Result<void>(fail(QStringLiteral("database"), 19, failure)) : Result<void>{};
            QPointer<CreateCustomCurveSheet> sheet = createSheet(store, 2);
            ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
            sheet->nameField()->setText(typed);
            sheet->createCurve();
            // After a successful save the sheet closes by itself, so the pointer is checked before
            // it is used.
            ASSERT_TRUE(waitUntil([&] { return sheet && !sheet->isComputing(); }));
            const QString shown = fails ? failure : QStringLiteral("Saved '%1'").arg(typed);
            EXPECT_TRUE(ui::test::paintsAsWritten(sheet, shown)) << ui::test::paintedText(sheet).toStdString();
            // The QPointer does not own the sheet: a failed one would stay open and a saved one
            // would still be waiting to close. It has to go before `store`, which its links refer
            // to, leaves the scope.
            delete sheet.data();
        }
    }
}

TEST(CreateCurveSheetTest, CancelDuringTheSaveStillSavesAndPostsOnce)
{
    FakeStore store;
    // Holds the save open so that Escape arrives while it is running.
    store.heldSave.emplace();
    int handedBack = 0;
    QPointer<CreateCustomCurveSheet> sheet = createSheet(store, 4, [&](const QString&) { ++handedBack; });
    ASSERT_TRUE(waitUntil([&] { return !sheet->nameField()->text().isEmpty(); }));
    sheet->createCurve();
    // "compute" and "create" are noted but not "post": the save has started and has not ended.
    ASSERT_TRUE(waitUntil([&] { return store.events.size() == 2; }));
    store.heldSave->start();
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The sheet is gone before the save completes, so announcing the curve and handing back its
    // name cannot depend on the sheet being alive.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    store.heldSave->addResult(Result<void>{});
    store.heldSave->finish();
    ASSERT_TRUE(waitUntil([&] { return handedBack == 1; }, 3000));
    // Closing neither loses the announcement nor causes a second one.
    EXPECT_EQ(std::count(store.events.begin(), store.events.end(), QStringLiteral("post")), 1);
}

// Saves pictures of the sheets for viewing and compares no pixels. It is skipped unless the
// environment variable names a directory, which must already exist because saving a pixmap does
// not create one.
TEST(CurveSheetsShots, ThreeSheets)
{
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dir.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    FakeApp app;
    app.defaultKey = QStringLiteral("custom:C1");
    app.curves = {curve("C1", "Warm Masters")};
    // Replaces the flat spectrum with the electronic curve and gives every band some variance, so
    // the corridor is visible across the whole chart.
    app.curves[0].spectrumJson = spectrumJson(electronicScaled(1.0));
    app.curves[0].varianceJson = spectrumJson(electronicScaled(0.0001));
    const double factors[] = {1.0, 1.4, 0.6, 2.2, 0.9, 3.5, 1.1, 0.35, 1.8, 0.75, 5.0};
    for (int i = 0; i < 11; ++i) {
        std::vector<double> spectrum = electronicScaled(factors[i]);
        // Raises one band by about 4 dB, a different one for each of the first ten tracks, so the
        // lines have distinct shapes. The eleventh starts again at band 0.
        spectrum[static_cast<size_t>(i % 10)] *= 2.5;
        storage::Track t = track(QStringLiteral("Track %1").arg(i + 1).toUtf8().constData(), spectrum);
        t.artist = QStringLiteral("Artist %1").arg(i + 1);
        app.tracks.push_back(t);
        app.labelEntries.push_back({QStringLiteral("Label %1").arg(i + 1), QStringLiteral("%1 tracks").arg(i + 2),
                                    spectrum});
    }
    std::unique_ptr<QDialog> tracks(openTrackComparison(app.links(), {QStringLiteral("x")}, nullptr));
    ASSERT_TRUE(waitUntil([&] { return sheetOf(tracks.get())->body()->currentIndex() == 2; }));
    // Highlights the third entry so that the pictures show one wide line among dimmed ones.
    sheetOf(tracks.get())->clickRow(2);
    tracks->resize(760, 640);
    // Lets the new size and pending repaints take effect before the picture is taken.
    QTest::qWait(50);
    tracks->grab().save(dir + QStringLiteral("/track_comparison.png"));
    sheetOf(tracks.get())->chart()->grab().save(dir + QStringLiteral("/comparison_chart.png"));

    std::unique_ptr<QDialog> labels(openLabelComparison(app.links(), {QStringLiteral("x")}, nullptr));
    ASSERT_TRUE(waitUntil([&] { return sheetOf(labels.get())->body()->currentIndex() == 2; }));
    labels->resize(760, 640);
    QTest::qWait(50);
    labels->grab().save(dir + QStringLiteral("/label_comparison.png"));

    FakeStore store;
    store.count = qint64(2);
    std::unique_ptr<CreateCustomCurveSheet> create(createSheet(store, 12));
    // Without this wait the picture could show an empty name field instead of "Custom Curve 3".
    ASSERT_TRUE(waitUntil([&] { return !create->nameField()->text().isEmpty(); }));
    QTest::qWait(50);
    create->grab().save(dir + QStringLiteral("/create_curve.png"));
}

}  // namespace
}  // namespace quelto::curves
