#pragma once

#include <QFont>
#include <QString>

class QToolButton;
class QWidget;

namespace quelto::ui {

// The title of a disclosure group: a flat button with a triangle that points right while the
// group is collapsed and down while it is expanded. The caller shows and hides the content.
QToolButton* makeDisclosureButton(const QString& title, const QFont& font, QWidget* parent);
void setDisclosed(QToolButton* button, bool expanded);

}  // namespace quelto::ui
