/*
 * Listens to the gtest run, keeps one line of text per failure and prints them all when the
 * program ends. The name stored at test start labels the failures reported until that test ends,
 * and m_mutex guards both the name and the list because failures may arrive from other threads.
 */
#include "support/failure_summary.h"

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/number_text.h"

namespace quelto::testing_support {

namespace {

constexpr std::size_t kMaxMessageChars = 600;

class FailureSummary : public testing::EmptyTestEventListener {
public:
    // Names come from OnTestStart: OnTestPartResult runs under gtest's own lock, which
    // UnitTest::current_test_info() takes too.
    void OnTestStart(const testing::TestInfo& test) override
    {
        std::lock_guard lock(m_mutex);
        m_current = std::string(test.test_suite_name()) + '.' + test.name();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(m_mutex);
        m_current.clear();
    }

    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        // Successes and skips come through here too.
        if (!result.failed()) {
            return;
        }
        // A failure can come from another thread (the Qt message guard's, for one).
        std::lock_guard lock(m_mutex);
        // The name is empty between tests, for example when a suite's shared set-up fails.
        const std::string where = m_current.empty() ? std::string("(outside a test)") : m_current;
        std::string line = where + " at " + (result.file_name() ? result.file_name() : "?") +
                           ':' + num(result.line_number()) + ": ";
        std::string message = result.summary();
        // A 1000-byte message is cut to 600 and ends up 606 long with the mark.
        if (message.size() > kMaxMessageChars) {
            message.resize(kMaxMessageChars);
            message += " [...]";
        }
        m_failures.push_back(line + message);
    }

    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        std::lock_guard lock(m_mutex);
        if (m_failures.empty()) {
            return;
        }
        std::cout << "\n[  FAILED  ] " << m_failures.size() << " failure(s) in this run:\n";
        for (const std::string& failure : m_failures) {
            std::cout << "[  FAILED  ] " << failure << '\n';
        }
        std::cout << std::flush;
    }

private:
    std::mutex m_mutex;
    std::string m_current;
    std::vector<std::string> m_failures;
};

}  // namespace

void installFailureSummary()
{
    // The listener list takes ownership and deletes the object. Failures reported before this call
    // are not collected, so install it before the tests run.
    testing::UnitTest::GetInstance()->listeners().Append(new FailureSummary);
}

}  // namespace quelto::testing_support
