#pragma once

#include <charconv>
#include <concepts>
#include <string>

// Numbers written into SQL and JSON fixtures, in the C locale whatever the process's locale is
// (std::to_string and printf follow it: "0,100000" on a German desktop).
namespace quelto::testing_support {

template <std::integral T>
std::string num(T value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The shortest text that reads back as the same double.
inline std::string num(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace quelto::testing_support
