#pragma once

#include <tl/expected.hpp>

#include <QString>

namespace quelto {

// A failure that a caller can log, show or turn into a stored reason. Services with richer
// failures keep their own error types and convert to this at the logging boundary.
struct Error {
    QString domain;        // the service or layer, e.g. "database", "bookmark"
    int code = 0;          // the service's own code, stable within its domain
    QString message;       // user-readable description
    bool cancellation = false;  // a cancellation is logged but never reported

    QString description() const { return message; }
};

template <class T, class E = Error>
using Result = tl::expected<T, E>;

template <class E>
tl::unexpected<E> fail(E error) { return tl::unexpected<E>(std::move(error)); }

inline tl::unexpected<Error> fail(QString domain, int code, QString message)
{
    return tl::unexpected<Error>(Error{std::move(domain), code, std::move(message), false});
}

}  // namespace quelto
