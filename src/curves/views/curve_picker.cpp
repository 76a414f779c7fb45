/*
 * Rebuilds a combo box as one flat list in which titles and curves are told apart by item flags
 * and item data. Title rows are given no data, and the selection is looked up by data rather than
 * by text.
 */
#include "curves/views/curve_picker.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "labels/reference_curve.h"
#include "ui/menu_names.h"

namespace quelto::curves {

namespace {

void addHeader(QComboBox* picker, const QString& title)
{
    picker->addItem(title);
    // Flags and font belong to the item, so they need the standard item model; with any other
    // model the title would stay a selectable row.
    if (auto* model = qobject_cast<QStandardItemModel*>(picker->model())) {
        QStandardItem* item = model->item(picker->count() - 1);
        item->setFlags(Qt::NoItemFlags);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
}

}  // namespace

void fillCurvePicker(QComboBox* picker, const QList<labels::CustomReferenceCurve>& customCurves,
                     const QString& selectedKey)
{
    const QSignalBlocker block(picker);
    picker->clear();
    addHeader(picker, QStringLiteral("Built-in"));
    for (labels::ReferenceCurve curve : labels::reference_curve::allCases()) {
        picker->addItem(labels::reference_curve::title(curve), labels::reference_curve::rawValue(curve));
    }
    if (!customCurves.isEmpty()) {
        addHeader(picker, QStringLiteral("Custom"));
        for (const labels::CustomReferenceCurve& curve : customCurves) {
            ui::addPickerEntry(picker, curve.name,
                               QString::fromLatin1(labels::kCustomCurvePrefix) + curve.id);
        }
    }
    // Filling an empty box can make its first row current, so the index is set even when findData
    // returns -1.
    picker->setCurrentIndex(picker->findData(selectedKey));
}

}  // namespace quelto::curves
