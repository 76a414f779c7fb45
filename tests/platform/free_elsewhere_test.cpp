/*
 * Checks that freeOn moves a reference to a pool thread and drops it there, so that a costly
 * destructor need not run on the sender's thread. Probe records the thread it dies on, and a null
 * record means it is still alive.
 */
#include "platform/free_elsewhere.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace quelto {
namespace {

// Notes the thread that destroys it.
struct Probe {
    explicit Probe(std::atomic<QThread*>* notedIn) : freedOn(notedIn) {}
    ~Probe() { freedOn->store(QThread::currentThread()); }
    std::atomic<QThread*>* freedOn;
};

TEST(FreeElsewhere, TheLastReferenceGoesOnAThreadOfThePool)
{
    struct Case {
        const char* name;
        bool inVector;
    };
    for (const Case& c : {Case{"one pointer", false}, Case{"a vector of them", true}}) {
        SCOPED_TRACE(c.name);
        std::atomic<QThread*> freedOn{nullptr};
        QThreadPool pool;
        auto probe = std::make_shared<Probe>(&freedOn);
        if (c.inVector) {
            std::vector<std::shared_ptr<Probe>> held{std::move(probe)};
            freeOn(pool, std::move(held));
            // The sender must be left with nothing; a reference still held here would let the
            // probe die on this thread.
            EXPECT_TRUE(held.empty());
        } else {
            freeOn(pool, std::move(probe));
            EXPECT_EQ(probe, nullptr);
        }
        // The record may be read only once the pool has finished, or it could still be null.
        pool.waitForDone();
        ASSERT_NE(freedOn.load(), nullptr);
        EXPECT_NE(freedOn.load(), QThread::currentThread());
    }
}

// A reference kept by the sender keeps the value alive: the pool only lets go of its own.
TEST(FreeElsewhere, AReferenceKeptStaysValid)
{
    std::atomic<QThread*> freedOn{nullptr};
    QThreadPool pool;
    auto kept = std::make_shared<Probe>(&freedOn);
    // The temporary copy is the reference handed over, so the count falls back to 1 when the pool
    // drops it.
    freeOn(pool, std::shared_ptr<Probe>(kept));
    pool.waitForDone();
    EXPECT_EQ(freedOn.load(), nullptr);
    EXPECT_EQ(kept.use_count(), 1);
    kept.reset();
    EXPECT_EQ(freedOn.load(), QThread::currentThread());
}

}  // namespace
}  // namespace quelto
