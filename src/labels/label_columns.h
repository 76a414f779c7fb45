#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QString>
#include <QStringView>

#include "labels/label_rows.h"

// The thirteen columns of the Labels table and the stored column layout.
namespace quelto::labels {

struct LabelColumnSpec {
    LabelColumn column;
    QStringView id;  // the stored customisation id
    int minWidth;
    int idealWidth;
    int maxWidth;  // 0: no maximum
};

const std::array<LabelColumnSpec, kLabelColumnCount>& labelColumns();
const LabelColumnSpec& labelColumn(LabelColumn column);
std::optional<LabelColumn> labelColumnById(QStringView id);
int clampLabelColumnWidth(LabelColumn column, int width);

// One customisable column's place: every column but "viewTracks", which stays last, shown, at
// its own width.
struct LabelColumnLayoutEntry {
    LabelColumn column;
    bool visible = true;
    int width = 0;
    bool operator==(const LabelColumnLayoutEntry&) const = default;
};
using LabelColumnLayout = std::vector<LabelColumnLayoutEntry>;

// The declared order, every column shown at its ideal width.
LabelColumnLayout defaultLabelColumnLayout();
// {"columns":[{"id":"name","visible":true,"width":200},...]}
QString encodeLabelColumnLayout(const LabelColumnLayout& layout);
// What encode wrote. Unknown ids, "viewTracks" and repeats are dropped; missing columns join in
// their declared place; widths are clamped. Anything else gives the default layout.
LabelColumnLayout decodeLabelColumnLayout(const QString& text);

}  // namespace quelto::labels
