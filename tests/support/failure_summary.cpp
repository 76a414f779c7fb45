#include "support/failure_summary.h"

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/number_text.h"

namespace quelto::testing_support {

namespace {

constexpr std::size_t kMaxMessageChars = 600;

class FailureSummary : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed()) {
            return;
        }
        std::string where;
        if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
            where = std::string(test->test_suite_name()) + '.' + test->name();
        } else {
            where = "(outside a test)";
        }
        std::string line = where + " at " + (result.file_name() ? result.file_name() : "?") +
                           ':' + num(result.line_number()) + ": ";
        std::string message = result.summary();
        if (message.size() > kMaxMessageChars) {
            message.resize(kMaxMessageChars);
            message += " [...]";
        }
        m_failures.push_back(line + message);
    }

    void OnTestProgramEnd(const testing::UnitTest&) override
    {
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
    std::vector<std::string> m_failures;
};

}  // namespace

void installFailureSummary()
{
    testing::UnitTest::GetInstance()->listeners().Append(new FailureSummary);
}

}  // namespace quelto::testing_support
