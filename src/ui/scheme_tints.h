#pragma once

#include <functional>
#include <vector>

#include "ui/theme_environment.h"

namespace quelto::ui {

// The scheme colours a view copies into its parts (palettes, style sheets), kept as setters: a
// scheme change runs them again on the same widgets, which so keep their text, their focus and
// their scroll position (parts deleted and built again would lose all three).
class SchemeTints {
public:
    using Tint = std::function<void(const theme::Scheme&)>;

    // Runs every setter with `scheme` unless it equals the scheme applied last; returns
    // whether they ran. A view calls it first with the scheme it builds its parts in.
    bool apply(const SchemePtr& scheme);
    // Runs `tint` at once with the scheme applied last (the application's before the first
    // apply()), and again with each scheme that apply() takes later.
    void add(Tint tint);
    const SchemePtr& applied() const { return m_applied; }

private:
    SchemePtr m_applied;
    std::vector<Tint> m_tints;
};

}  // namespace quelto::ui
