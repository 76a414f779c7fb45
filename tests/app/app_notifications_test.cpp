/*
 * Pins the texts of the app's notification names and the behaviour of the bus that carries them.
 * An observer registers for a name with a context object; post() runs the matching callbacks
 * before it returns, and the registration ends when the context is destroyed. The payload is a map
 * of variants read through textEntry, textListEntry and boolEntry, which answer with nothing when
 * a key is absent or its value has another kind.
 */
#include "app/app_notifications.h"

#include <gtest/gtest.h>

#include <QSet>

namespace quelto::app {
namespace {

TEST(AppNotificationsTest, EveryNameIsDeclaredOnceWithItsExactText)
{
    // Lists are compared by order, spelling and length, so a name that is added, dropped, repeated
    // or moved fails here until this list follows.
    const QStringList expected{
        QStringLiteral("app.quelto.openStatistics"),
        QStringLiteral("app.quelto.customCurveChanged"),
        QStringLiteral("app.quelto.playbackBandsChanged"),
        QStringLiteral("app.quelto.newPlaylist"),
        QStringLiteral("app.quelto.reExtractAll"),
        QStringLiteral("app.quelto.importFinished"),
        QStringLiteral("app.quelto.analyseAllUnanalysed"),
        QStringLiteral("app.quelto.resetLibrary"),
        QStringLiteral("app.quelto.clearOnscreenFilters"),
        QStringLiteral("app.quelto.computeWaveforms"),
        QStringLiteral("app.quelto.applyActionFilter"),
        QStringLiteral("app.quelto.showAddedTracks"),
        QStringLiteral("app.quelto.showMissingTracks"),
        QStringLiteral("queltoNewLabel"),
        QStringLiteral("queltoViewTracksForLabel"),
        QStringLiteral("queltoViewArtistInLibrary"),
        QStringLiteral("queltoSelectTrackInLibrary"),
        QStringLiteral("queltoOpenSubmissionInTracker"),
        QStringLiteral("queltoTrackUnreachable"),
        QStringLiteral("queltoPlayRecorded"),
    };
    QStringList declared;
    for (const QStringView name : allNotificationNames()) {
        declared.append(name.toString());
    }
    EXPECT_EQ(declared, expected);
}

TEST(AppNotificationsTest, APostReachesItsObserversBeforeItReturns)
{
    NotificationBus bus;
    QObject context;
    QList<UserInfo> received;
    int others = 0;
    bus.observe(note::kSelectTrackInLibrary, &context,
                [&](const UserInfo& info) { received.append(info); });
    bus.observe(note::kNewLabel, &context, [&](const UserInfo&) { ++others; });

    // The entry is written under its literal key and read back through info::kTrackId, which also
    // pins the text of that constant.
    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), QStringLiteral("T1")}});
    // No event loop runs between the post and this check, so a queued delivery would leave the
    // list empty.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(textEntry(received.first(), info::kTrackId), QStringLiteral("T1"));
    EXPECT_EQ(others, 0);
}

TEST(AppNotificationsTest, ObserversGoWithTheirContext)
{
    NotificationBus bus;
    int calls = 0;
    {
        QObject context;
        bus.observe(note::kResetLibrary, &context, [&](const UserInfo&) { ++calls; });
        bus.post(note::kResetLibrary);
    }
    // The context is gone by now, so this post must find no observer. The count stays at the one
    // call made inside the block.
    bus.post(note::kResetLibrary);
    EXPECT_EQ(calls, 1);
}

TEST(AppNotificationsTest, EntriesOfTheWrongKindCountAsMissing)
{
    const UserInfo info{
        {QStringLiteral("trackID"), QStringLiteral("T1")},
        {QStringLiteral("number"), 42},
        {QStringLiteral("ids"), QStringList{QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("variantIds"), QVariantList{QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("mixedIds"), QVariantList{QStringLiteral("A"), 2}},
        {QStringLiteral("alert"), false},
        {QStringLiteral("alertText"), QStringLiteral("true")},
    };
    EXPECT_EQ(textEntry(info, u"trackID"), QStringLiteral("T1"));
    // A variant would willingly turn 42 into "42"; the reader looks at the stored kind and does
    // not convert.
    EXPECT_FALSE(textEntry(info, u"number"));
    EXPECT_FALSE(textEntry(info, u"absent"));

    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(textListEntry(info, u"ids"), ab);
    EXPECT_EQ(textListEntry(info, u"variantIds"), ab);
    // One entry that is not text empties the whole result. The list of "A" and 2 gives nothing,
    // not a shortened list with "A".
    EXPECT_TRUE(textListEntry(info, u"mixedIds").isEmpty());
    EXPECT_TRUE(textListEntry(info, u"trackID").isEmpty()) << "a single text is not a list";
    EXPECT_TRUE(textListEntry(info, u"absent").isEmpty());

    // A stored false is a value and differs from no value, so a caller can tell "switched off"
    // from "not given". The text "true" below counts as not given.
    EXPECT_EQ(boolEntry(info, u"alert"), false);
    EXPECT_FALSE(boolEntry(info, u"alertText"));
    EXPECT_FALSE(boolEntry(info, u"absent"));
}

}  // namespace
}  // namespace quelto::app
