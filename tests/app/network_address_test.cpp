#include "app/network_address.h"

#include <gtest/gtest.h>

namespace quelto::app {
namespace {

TEST(NetworkAddress, PlainHttpOnlyToThisComputer)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/x", true},
        {"HTTPS://example.com/x", true},
        {"http://localhost:9/x", true},
        {"http://LocalHost/x", true},
        {"http://127.0.0.1/x", true},
        {"http://127.8.9.10/x", true},  // the whole 127/8 block is loopback
        {"http://[::1]:9/x", true},
        {"http://localhost.example.com/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://0.0.0.0/x", false},
        {"http://10.0.0.1/x", false},
        {"http://[::2]/x", false},
        {"ftp://localhost/x", false},
        {"file:///tmp/x", false},
    };
    for (const auto& [text, allowed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isSecureOrLoopback(QUrl(QString::fromLatin1(text))), allowed);
    }
    EXPECT_FALSE(isLoopbackHost(QString()));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("not a host")));
}

}  // namespace
}  // namespace quelto::app
