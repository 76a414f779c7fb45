#include "library/track_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThreadPool>

namespace quelto::library {
namespace {

storage::Track track(const char* id, const char* title = nullptr)
{
    storage::Track t;
    t.id = storage::TrackId{QString::fromLatin1(id)};
    t.filePath = QStringLiteral("/music/%1.wav").arg(t.id.value);
    if (title) {
        t.title = QString::fromLatin1(title);
    }
    return t;
}

class TrackListTest : public ::testing::Test {
protected:
    TrackList list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&list, &TrackList::modelReset};
    QSignalSpy changes{&list, &TrackList::dataChanged};
    QSignalSpy inserts{&list, &TrackList::rowsInserted};
    QSignalSpy removals{&list, &TrackList::rowsRemoved};

    QStringList order() const
    {
        QStringList ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            ids << list.index(row).data(TrackList::TrackIdRole).toString();
        }
        return ids;
    }
    void expectIndexConsistent() const
    {
        for (int row = 0; row < list.size(); ++row) {
            EXPECT_EQ(list.rowOf(list.at(row).id.value), row);
        }
    }
};

TEST_F(TrackListTest, AWholeListResetsTheModelAndKeepsTheFirstOfEachId)
{
    list.replaceAll({track("a"), track("b"), track("a", "second a"), track("c")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(order(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(list.find(QStringLiteral("a"))->title.has_value());
    EXPECT_EQ(list.find(QStringLiteral("zz")), nullptr);
    expectIndexConsistent();
}

// A large list replaced is freed off the caller's thread; its rows must still go, and the new
// ones stay whole.
TEST_F(TrackListTest, ALargeReplacedListIsStillFreed)
{
    QString shared = QStringLiteral("Shared title");
    shared.detach();
    std::vector<storage::Track> many;
    for (int i = 0; i < 3000; ++i) {
        storage::Track t = track("x");
        t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
        t.title = shared;
        many.push_back(std::move(t));
    }
    list.replaceAll(std::move(many));
    EXPECT_FALSE(shared.isDetached());
    list.replaceAll({track("A", "New")});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(shared.isDetached());  // no row holds the text any more
    EXPECT_EQ(order(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(list.at(0).title, QStringLiteral("New"));
}

TEST_F(TrackListTest, ReplacingOneTrackChangesExactlyItsRow)
{
    list.replaceAll({track("a"), track("b"), track("c")});
    EXPECT_TRUE(list.replace(track("b", "New")));
    ASSERT_EQ(changes.count(), 1);
    const QModelIndex from = changes.at(0).at(0).value<QModelIndex>();
    const QModelIndex to = changes.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(from.row(), 1);
    EXPECT_EQ(to.row(), 1);
    EXPECT_EQ(list.index(1).data().toString(), QStringLiteral("New"));
    EXPECT_FALSE(list.replace(track("x")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(inserts.count() + removals.count(), 0);
}

TEST_F(TrackListTest, InsertsAndRemovalsAnnounceTheirRowsAndKeepTheIndex)
{
    list.replaceAll({track("a"), track("b")});
    list.append(track("c"));
    list.prepend(track("z"));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("c")}));
    ASSERT_EQ(inserts.count(), 2);
    EXPECT_EQ(inserts.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserts.at(1).at(1).toInt(), 0);
    expectIndexConsistent();

    EXPECT_TRUE(list.remove(QStringLiteral("a")));
    EXPECT_FALSE(list.remove(QStringLiteral("a")));
    ASSERT_EQ(removals.count(), 1);
    EXPECT_EQ(removals.at(0).at(1).toInt(), 1);
    EXPECT_EQ(order(),
              (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("c")}));
    expectIndexConsistent();
    EXPECT_EQ(list.index(0).data().toString(), QStringLiteral("z.wav"));  // no title: the file name
}

}  // namespace
}  // namespace quelto::library
