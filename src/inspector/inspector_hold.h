#pragma once

#include <QSet>
#include <QString>
#include <optional>

namespace quelto::inspector {

// Keeps a list's track inspector on its track while a search or filter hides the track and
// the inspector holds unsaved form edits. The list's selection still loses the hidden row (row
// actions act on the rows in view); the inspector stays on the held track, with its draft, Save
// and Discard, until a track is selected, the inspector is closed, the track leaves its list
// (the host releases it then), or the form holds no unsaved edits any more (a Save that went
// through, Discard): then the inspector follows the selection again, and with nothing selected
// it closes. The host selects the held track again when it shows again.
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

    // The hold exists for unsaved edits only. The host asks this each time the inspector of the
    // held track has taken its newest row (a save's own write republishes it, so the draft
    // then matches) and after the form was reset (Discard); the hold ends when the form holds
    // no unsaved edits. Returns whether a track is still held.
    bool keepOnlyWithEdits(bool unsavedEdits)
    {
        if (!unsavedEdits) {
            m_held.reset();
        }
        return m_held.has_value();
    }

    const std::optional<QString>& held() const { return m_held; }
    void release() { m_held.reset(); }

private:
    std::optional<QString> m_held;
};

}  // namespace quelto::inspector
