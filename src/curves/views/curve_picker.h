#pragma once

#include <QList>
#include <QString>

#include "labels/reference_curve_store.h"

class QComboBox;

namespace quelto::curves {

// Fills a curve picker: a "Built-in" header and the built-in curves by title (data: raw value),
// then, when there are custom curves, a "Custom" header and their names (data: "custom:<id>").
// Headers cannot be chosen. Selects `selectedKey`, or nothing (index −1) when no row has it.
// Emits no signal.
void fillCurvePicker(QComboBox* picker, const QList<labels::CustomReferenceCurve>& customCurves,
                     const QString& selectedKey);

}  // namespace quelto::curves
