/*
 * Checks when LaterPart runs the function it is given: never in the turn that creates it, then one
 * part per turn of the event loop in order of creation, or at once through ensure(). The tests
 * turn the loop by hand or wait on a condition, and count the calls to show that a part is made at
 * most once.
 */
#include <QPointer>
#include <QTest>
#include <memory>
#include <vector>

#include "ui/later_part.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

class LaterPartTest : public test::UiTest {};

TEST_F(LaterPartTest, PartsAreMadeInLaterTurnsOnePerTurnInOrder)
{
    QObject owner;
    std::vector<int> made;
    std::vector<LaterPart*> parts;
    for (int i = 0; i < 3; ++i) {
        parts.push_back(new LaterPart(&owner, [&made, i] { made.push_back(i); }));
    }
    EXPECT_TRUE(made.empty()) << "nothing is made in the turn that asks";
    // Turn by turn, as the window's event loop goes.
    for (int turn = 0; turn < 1000 && made.empty(); ++turn) {
        // The loop ends with the first turn that makes something, so the next check can tell one
        // part from several; the cap lets a part that never comes fail instead of hang.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(made, std::vector<int>{0}) << "one part per turn";
    QTRY_COMPARE(made.size(), size_t(3));
    EXPECT_EQ(made, (std::vector<int>{0, 1, 2}));
    for (LaterPart* part : parts) {
        EXPECT_TRUE(part->isMade());
    }
}

TEST_F(LaterPartTest, EnsureMakesAtOnceAndOnlyOnce)
{
    QObject owner;
    int firstMade = 0;
    int secondMade = 0;
    auto* first = new LaterPart(&owner, [&] { ++firstMade; });
    // Declared before it is assigned because the function captures it by reference and calls
    // ensure() on it.
    LaterPart* second = nullptr;
    second = new LaterPart(&owner, [&] {
        ++secondMade;
        second->ensure();  // asking again while it is being made makes nothing more
    });
    second->ensure();
    EXPECT_EQ(secondMade, 1);
    EXPECT_EQ(firstMade, 0) << "only the part asked for";
    QTRY_COMPARE(firstMade, 1);
    // Leaves time for the second part's own turn, where making it again would show in the count.
    QTest::qWait(20);
    EXPECT_EQ(secondMade, 1) << "a part made early is not made again in its turn";
    first->ensure();
    EXPECT_EQ(firstMade, 1);
}

TEST_F(LaterPartTest, APartWhoseOwnerIsGoneIsNeverMadeAndTheOthersStillAre)
{
    int goneMade = 0;
    int keptMade = 0;
    auto gone = std::make_unique<QObject>();
    QObject kept;
    // Queued ahead of the kept part, so the queue has to get past the lost one.
    new LaterPart(gone.get(), [&] { ++goneMade; });
    new LaterPart(&kept, [&] { ++keptMade; });
    gone.reset();
    QTRY_COMPARE(keptMade, 1);
    EXPECT_EQ(goneMade, 0);
}

}  // namespace
}  // namespace quelto::ui
