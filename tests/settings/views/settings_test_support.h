#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "ui/symbols.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"

namespace quelto::settings::views::test {

// A settings file of its own per test, Nocturne in place.
class SettingsPaneTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};

    void SetUp() override
    {
        ui::symbols::loadFont();
        ui::setApplicationScheme(ui::theme::nocturne());
    }
    void TearDown() override
    {
        // Dialogs a test left open go before the next test.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget)) {
                delete widget;
            }
        }
        ui::setApplicationScheme(ui::theme::nocturne());
    }
};

// Fixed desktop colours for a theme manager under test.
class FixedSystemColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x00, 0x7a, 0xff); }
    QColor selection() const override { return QColor(0x6f, 0xb4, 0xff); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

// Presses the button of an open message box that carries `title`.
inline void pressBoxButton(QMessageBox* box, const QString& title)
{
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    FAIL() << "no button " << title.toStdString();
}

}  // namespace quelto::settings::views::test
