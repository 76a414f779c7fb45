#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

// Switches the C library's locale for the life of the object and restores the previous one.
// Qt sets that locale from the environment at start-up, so a German desktop formats "%.1f"
// as "128,5"; tests use this to show that no number the app writes or reads depends on it.
namespace quelto::testing_support {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

}  // namespace quelto::testing_support

// Skips the test when the comma-decimal locale is not installed (scripts/install-deps.sh
// generates it).
#define QUELTO_WITH_COMMA_LOCALE(guard)                                                  \
    const ::quelto::testing_support::ProcessLocale guard(                               \
        ::quelto::testing_support::kCommaLocale);                                       \
    if (!(guard).active()) GTEST_SKIP() << "locale " << ::quelto::testing_support::kCommaLocale \
                                        << " is not installed"
