#pragma once

#include <optional>

namespace quelto::library {

// What a batch edit does with one field of every selected track.
template <class T>
struct BatchFieldDecision {
    enum class Kind { Set, Keep, Clear };

    Kind kind = Kind::Keep;
    T value{};  // the value given to every track; only for Set

    static BatchFieldDecision set(T value) { return {Kind::Set, std::move(value)}; }
    static BatchFieldDecision keep() { return {}; }
    static BatchFieldDecision clear() { return {Kind::Clear, T{}}; }
};

}  // namespace quelto::library
