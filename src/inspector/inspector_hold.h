#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace quelto::inspector {

// Keeps a list's track inspector on its track while a search or filter hides the track and
// the inspector holds unsaved form edits. The list's selection still loses the hidden row (row
// actions act on the rows in view); the inspector stays on the held track, with its draft, Save
// and Discard, until a track is selected, the inspector is closed, or the track leaves its list
// (the host releases it then). The host selects the held track again when it shows again.
class InspectorHold {
public:
    // Before a filter narrows `selection` to the rows in view, `kept`: holds the inspected
    // track when it goes and the inspector has unsaved edits.
    void beforeNarrowing(const QSet<QString>& selection, const QSet<QString>& kept,
                         const std::optional<QString>& inspected, bool unsavedEdits)
    {
        if (inspected && unsavedEdits && selection.contains(*inspected) &&
            !kept.contains(*inspected)) {
            m_held = inspected;
        }
    }

    // The track to inspect for `selection`: the one selected track, else the held one while
    // nothing is selected. A selection of any track ends the hold.
    std::optional<QString> inspectedId(const QSet<QString>& selection)
    {
        if (!selection.isEmpty()) {
            m_held.reset();
            return selection.size() == 1 ? std::optional<QString>(*selection.cbegin())
                                         : std::nullopt;
        }
        return m_held;
    }

    const std::optional<QString>& held() const { return m_held; }
    void release() { m_held.reset(); }

private:
    std::optional<QString> m_held;
};

}  // namespace quelto::inspector
