/*
 * Runs ThemeManager on a settings file in a temporary directory and on a fake source of desktop
 * colours. The tests follow a theme id from the store or from setTheme() to the built scheme, the
 * application's palette, the windows and the change signal, and they hold the manager to an order:
 * palette first, then observers, then the store. Scheme and palette belong to the whole
 * application, so the fixture resets both after each of its tests. The test of PlatformColorSource
 * runs without the fixture and resets the palette itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/preferences.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// Stands for the desktop. A test sets the colour fields and then calls announce(), since a changed
// field alone tells nobody. Accent and selection differ, so a token shows which of the two it was
// derived from. The appearance is Light throughout, so a dark result in these tests cannot have
// come from the desktop.
class FakeSystemColors final : public SystemColorSource {
public:
    QColor accentColor{0x12, 0x34, 0x56};
    QColor selectionColor{0x65, 0x43, 0x21};
    QColor accent() const override { return accentColor; }
    QColor selection() const override { return selectionColor; }
    theme::Appearance appearance() const override { return theme::Appearance::Light; }
    void announce() { Q_EMIT changed(); }
};

// A window that notes the accent it was last painted with.
class PaintProbe final : public QWidget {
public:
    QColor paintedAccent;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The scheme is read while painting, so a window that is not painted again keeps the old
        // accent and the test notices.
        paintedAccent = schemeFor(this)->accent;
        ++paints;
        QPainter(this).fillRect(rect(), palette().window());
    }
};

class ThemeManagerTest : public testing::Test {
protected:
    // The order of these members matters: the preferences take their path from the directory, so
    // it must be built first, and it is removed only after they are gone.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(u"settings.json"_s)};
    FakeSystemColors colors;

    void TearDown() override
    {
        // A test's manager is a local of its body and is gone by now, so it cannot answer this
        // reset with a scheme of its own.
        setApplicationScheme(theme::nocturne());
        QApplication::setPalette(QPalette());
    }
};

TEST_F(ThemeManagerTest, NoStoredIdMeansNocturneAndADarkApplication)
{
    ThemeManager manager(prefs, colors);
    EXPECT_EQ(manager.current(), theme::nocturne());
    EXPECT_EQ(*applicationScheme(), theme::nocturne());
    EXPECT_EQ(appearanceOfPalette(QApplication::palette()), theme::Appearance::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme::nocturne().bgCanvas);
    // The fallback is used without being written, so a store without an id stays distinct from one
    // that holds nocturne.
    EXPECT_FALSE(prefs.contains(u"quelto.themeId"_s)) << "reading never writes";
}

TEST_F(ThemeManagerTest, StoredSystemDarkIsBuiltFromTheDesktopColours)
{
    prefs.setValue(u"quelto.themeId"_s, u"system-dark"_s);
    ThemeManager manager(prefs, colors);
    const theme::Scheme& s = manager.current();
    EXPECT_EQ(s.id, u"system-dark"_s);
    EXPECT_EQ(s.accent, colors.accentColor);
    EXPECT_EQ(s.selectBg, colors.selectionColor);
    // The muted and chart tokens are the desktop's colours at the dark scheme's own opacities;
    // only the blurred selection here comes from the selection colour, the others from the accent.
    EXPECT_EQ(s.accentMuted, theme::withOpacity(colors.accentColor, 0.18));
    EXPECT_EQ(s.selectBgBlur, theme::withOpacity(colors.selectionColor, 0.22));
    EXPECT_EQ(s.vizBandTop, theme::withOpacity(colors.accentColor, 0.22));
    EXPECT_EQ(s.vizBandBottom, theme::withOpacity(colors.accentColor, 0.05));
    EXPECT_EQ(s.vizMedian, theme::withOpacity(colors.accentColor, 0.60));
    EXPECT_EQ(s.vizWaveform, theme::withOpacity(colors.accentColor, 0.55));
    // This token does not follow the desktop: it stays #0A84FF although the accent here is
    // #123456.
    EXPECT_EQ(s.scoreHigh, QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(s.bgCanvas, theme::systemDark().bgCanvas);
    EXPECT_EQ(s.displayName, u"System (Dark)"_s);
}

TEST_F(ThemeManagerTest, UnknownStoredIdGivesNocturneAndStaysStored)
{
    // One string that names no scheme and one value that is no string at all. Both give nocturne,
    // and neither is replaced in the store: 42 is still the number 42 afterwards.
    for (const QVariant& stored : {QVariant(u"paper"_s), QVariant(42)}) {
        prefs.setValue(u"quelto.themeId"_s, stored);
        ThemeManager manager(prefs, colors);
        EXPECT_EQ(manager.current().id, u"nocturne"_s);
        EXPECT_EQ(prefs.value(u"quelto.themeId"_s), stored);
    }
}

TEST_F(ThemeManagerTest, SetThemeRepaintsEveryWindowThenStoresTheId)
{
    ThemeManager manager(prefs, colors);
    PaintProbe first;
    PaintProbe second;
    for (PaintProbe* w : {&first, &second}) {
        w->resize(40, 30);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Waiting for a paint in the old accent first makes the later wait for the new one proof of a
    // repaint.
    QTRY_COMPARE(first.paintedAccent, theme::nocturne().accent);

    std::optional<QString> storedWhenPublished;
    QObject::connect(&manager, &ThemeManager::currentChanged, &manager, [&](const theme::Scheme& s) {
        EXPECT_EQ(s.id, u"openair"_s);
        // The store is read inside the handler, at the moment of the signal. Read after setTheme()
        // has returned, it would hold the id whatever the order had been.
        storedWhenPublished = prefs.stringValue(u"quelto.themeId"_s);
    });
    manager.setTheme(u"openair"_s);

    EXPECT_EQ(storedWhenPublished, std::nullopt) << "observers hear of it before it is stored";
    EXPECT_EQ(prefs.stringValue(u"quelto.themeId"_s), u"openair"_s);
    EXPECT_EQ(appearanceOfPalette(QApplication::palette()), theme::Appearance::Light);
    QTRY_COMPARE(first.paintedAccent, theme::openAir().accent);
    QTRY_COMPARE(second.paintedAccent, theme::openAir().accent);
    EXPECT_EQ(first.palette().color(QPalette::Window), theme::openAir().bgCanvas);
}

// A widget that notes, when its palette changes, the scheme it then reads.
class PaletteChangeProbe final : public QWidget {
public:
    QString schemeAtPaletteChange;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange) {
            schemeAtPaletteChange = schemeFor(this)->id;
        }
        // QWidget's own handling of the event still has to run, as it schedules the repaint after
        // a palette change.
        QWidget::changeEvent(event);
    }
};

// Publishing is the last step: the views that follow the scheme and the listeners of the change
// signal find the application and its windows in the new palette already. Widgets that take
// their colours on the palette change read the new scheme.
TEST_F(ThemeManagerTest, ViewsHearOfANewSchemeOnceTheWindowsShowIt)
{
    ThemeManager manager(prefs, colors);
    PaletteChangeProbe window;
    window.resize(40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Seen {
        QColor application;
        QColor window;
        QString current;
    };
    // Takes the three values together from inside a callback. Once setTheme() has returned they
    // agree in any case, so only a snapshot taken during publishing can show a wrong order.
    const auto seeNow = [&] {
        return Seen{QApplication::palette().color(QPalette::Window),
                    window.palette().color(QPalette::Window), manager.current().id};
    };
    std::optional<Seen> byFollower;
    std::optional<Seen> byListener;
    // The signal connection below ends with this object. It is declared after the two optionals
    // and so destroyed before them, which keeps the listener from writing to one that is gone.
    QObject context;
    followApplicationScheme(&context, [&] { byFollower = seeNow(); });
    QObject::connect(&manager, &ThemeManager::currentChanged, &context,
                     [&](const theme::Scheme&) { byListener = seeNow(); });

    manager.setTheme(u"openair"_s);

    const QColor canvas = theme::openAir().bgCanvas;
    for (const auto& [who, seen] : {std::pair{"follower", byFollower}, std::pair{"listener", byListener}}) {
        SCOPED_TRACE(who);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->application, canvas);
        EXPECT_EQ(seen->window, canvas);
        EXPECT_EQ(seen->current, u"openair"_s);
    }
    EXPECT_EQ(window.schemeAtPaletteChange, u"openair"_s);
}

TEST_F(ThemeManagerTest, SetThemeStoresAnUnknownIdUnchanged)
{
    ThemeManager manager(prefs, colors);
    // Leaves nocturne first, so that the nocturne expected below is the fallback at work and not
    // the scheme the manager started with.
    manager.setTheme(u"openair"_s);
    manager.setTheme(u"Paper"_s);
    EXPECT_EQ(manager.current(), theme::nocturne());
    EXPECT_EQ(prefs.stringValue(u"quelto.themeId"_s), u"Paper"_s);
}

TEST_F(ThemeManagerTest, DesktopChangesMatterOnlyUnderASystemScheme)
{
    prefs.setValue(u"quelto.themeId"_s, u"pulse"_s);
    ThemeManager manager(prefs, colors);
    QSignalSpy spy(&manager, &ThemeManager::currentChanged);
    colors.announce();
    // There is no signal to wait for when none is expected, so the event loop runs once to deliver
    // whatever the announcement may have queued before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);

    manager.setTheme(u"system"_s);
    // setTheme() publishes before it returns, so the count is checked at once. A desktop change is
    // applied later from the event loop, which is why the checks after announce() wait.
    ASSERT_EQ(spy.count(), 1);
    colors.announce();  // same colours: still published anew
    QTRY_COMPARE(spy.count(), 2);
    colors.accentColor = QColor(0xAA, 0xBB, 0xCC);
    colors.announce();
    QTRY_COMPARE(spy.count(), 3);
    EXPECT_EQ(manager.current().accent, QColor(0xAA, 0xBB, 0xCC));
    // 0.55 is the light system scheme's opacity for this token, which the id "system" stands for;
    // the dark one has 0.60.
    EXPECT_EQ(manager.current().vizMedian, theme::withOpacity(QColor(0xAA, 0xBB, 0xCC), 0.55));
    EXPECT_EQ(applicationScheme()->accent, QColor(0xAA, 0xBB, 0xCC));
}

TEST_F(ThemeManagerTest, ARefreshPendingWhenTheManagerGoesIsDropped)
{
    prefs.setValue(u"quelto.themeId"_s, u"system"_s);
    auto manager = std::make_unique<ThemeManager>(prefs, colors);
    colors.accentColor = QColor(1, 2, 3);
    colors.announce();
    // The manager goes while the refresh is still queued. The event loop then runs without it, and
    // a refresh that outlived it would put the accent (1, 2, 3) into the application's scheme.
    manager.reset();
    QCoreApplication::processEvents();
    EXPECT_NE(applicationScheme()->accent, QColor(1, 2, 3));
}

TEST(PlatformColorSource, ReadsThePlatformPaletteUnderTheApplications)
{
    // An empty palette lifts the one an earlier test may have set, so the highlight read next is
    // the platform's.
    QApplication::setPalette(QPalette());
    const QColor platformHighlight = QGuiApplication::palette().color(QPalette::Highlight);
    PlatformColorSource source;
    // QColor's comparison also takes the colour model into account, so the highlight is brought to
    // RGB first.
    EXPECT_EQ(source.accent(), platformHighlight.toRgb());

    // From here the application's palette hides the platform's, and reading must still find the
    // same highlight as before.
    const QPalette ours = paletteFor(theme::pulse());
    QApplication::setPalette(ours);
    EXPECT_EQ(PlatformColorSource::readPlatformPalette().color(QPalette::Highlight),
              platformHighlight);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), theme::pulse().selectBg)
        << "the application's palette is put back";

    // Every window hears of a theme change; the source answers once.
    QSignalSpy spy(&source, &SystemColorSource::changed);
    QWindow a;
    QWindow b;
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&a, &themeChange);
    QCoreApplication::sendEvent(&b, &themeChange);
    QTRY_COMPARE(spy.count(), 1);
    // One more turn of the event loop gives a second signal the chance to arrive; without it the
    // count of one could be read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    // The test's palette is still set here, so the accent must again come from beneath it.
    EXPECT_EQ(source.accent(), platformHighlight.toRgb());
    QApplication::setPalette(QPalette());
}

}  // namespace
}  // namespace quelto::ui
