#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;

namespace quelto::app {

// "About QUELTO": the app's icon, name and version over the credits (tagline, description,
// the support address and the terms and privacy links). Links open through `openLink`.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(std::function<void(const QUrl&)> openLink, QWidget* parent = nullptr);

    QLabel* credits() const { return m_credits; }

    // The credits as rich text, in the given colours.
    static QString creditsHtml(const QColor& secondary, const QColor& link);

private:
    QLabel* m_credits = nullptr;
};

}  // namespace quelto::app
