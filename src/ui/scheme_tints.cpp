/*
 * Keeps colour setters and replays them in the order added; both methods share m_applied, which
 * add() fills from the application's scheme when still unset.
 */
#include "ui/scheme_tints.h"

namespace quelto::ui {

void SchemeTints::add(Tint tint)
{
    if (!m_applied) {
        m_applied = applicationScheme();
    }
    tint(*m_applied);
    m_tints.push_back(std::move(tint));
}

bool SchemeTints::apply(const SchemePtr& scheme)
{
    if (!scheme || (m_applied && (m_applied == scheme || *m_applied == *scheme))) {
        return false;
    }
    m_applied = scheme;
    for (const Tint& tint : m_tints) {
        tint(*scheme);
    }
    return true;
}

}  // namespace quelto::ui
