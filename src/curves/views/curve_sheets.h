#pragma once

#include <functional>

#include <QStringList>

#include "curves/curve_sheet_links.h"

class QDialog;
class QWidget;

// The three frequency sheets. They take results back on the GUI thread and drop any that arrive
// after they closed.
namespace quelto::curves {

// "Compare Frequency Profiles" for the tracks, window-modal on `parent`'s window; deletes itself
// when closed.
QDialog* openTrackComparison(const CurveSheetLinks& links, const QStringList& trackIds, QWidget* parent);
// "Compare Label Profiles" for the label names.
QDialog* openLabelComparison(const CurveSheetLinks& links, const QStringList& labelNames, QWidget* parent);
// "Create Reference Curve" from the tracks; `onSaved` gets the name as typed 0.8 s after a save.
QDialog* openCreateCustomCurve(const CurveSheetLinks& links, const QStringList& trackIds, QWidget* parent,
                               std::function<void(const QString& name)> onSaved = {});

}  // namespace quelto::curves
