// A text shown at its own size hint is whole: the controls that cut a text with an ellipsis
// measure it for their hint as they measure it for the cut.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <functional>
#include <memory>

#include "ui/application_look.h"
#include "ui/bulk_action_button.h"
#include "ui/painted_text.h"
#include "ui/tag_chip.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"
#include "ui/views/paragraph_label.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// Label names, artists and titles, Greek and German among them, of every width: some of their
// widths lie a fraction of a pixel above a whole pixel, the widths that were rounded down.
const QString kTexts[] = {
    u"\u0391\u039b\u03a6\u0391 \u039f\u0394\u039f\u03a3"_s,  // ΑΛΦΑ ΟΔΟΣ
    u"\u0391\u03bb\u03c6\u03b1 \u039f\u03b4\u03bf\u03c2"_s,  // Αλφα Οδος
    u"Wasteland Audio"_s,
    u"Nachtb\u00fcro Records"_s,
    u"Stra\u00dfe der Nacht"_s,
    u"A&R Records"_s,
    u"Drumcode"_s,
    u"Innervisions"_s,
    u"Kompakt"_s,
    u"Afterlife Recordings"_s,
    u"Dirtybird"_s,
    u"Ostgut Ton"_s,
    u"Hyperdub"_s,
    u"Warp Records"_s,
    u"Ninja Tune"_s,
    u"Delete 12 tracks"_s,
    u"01 - Infight.flac"_s,
    u"\u00c4rger \u00fcber \u00d6l"_s,
};

struct Control {
    const char* name;
    // The control showing `text` in `font`, at its own size hint.
    std::function<std::unique_ptr<QWidget>(const QString& text, const QFont& font)> make;
};

std::unique_ptr<QWidget> elidedLabel(const QString& text, const QFont& font,
                                     Qt::TextElideMode mode)
{
    auto label = std::make_unique<ElidedLabel>(nullptr, mode);
    label->setFont(font);
    label->setText(text);
    return label;
}

class TextFit : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        setUpApplicationLook();  // the interface's faces, as the app has them
    }
};

// In two faces and sizes, every text of the table shows whole in every control that cuts text
// with an ellipsis, when the control has its size hint: the Label Matches' names, the analysis
// panel's and the import sheets' file lines (an ElidedLabel at either end) and the bulk
// actions' titles. A pixel less cuts it, so the hint is no wider than it needs to be.
TEST_F(TextFit, ATextAtItsOwnSizeHintIsWhole)
{
    const QFont fonts[] = {theme::font12(), theme::systemFont(13, QFont::Medium)};
    const Control controls[] = {
        {"an elided label, cut at its end",
         [](const QString& t, const QFont& f) { return elidedLabel(t, f, Qt::ElideRight); }},
        {"an elided label, cut in its middle",
         [](const QString& t, const QFont& f) { return elidedLabel(t, f, Qt::ElideMiddle); }},
        {"a bulk action's button",
         [](const QString& t, const QFont& f) {
             auto button = std::make_unique<BulkActionButton>(t, true, [] {});
             button->setFont(f);
             return std::unique_ptr<QWidget>(std::move(button));
         }},
    };
    int roundedDown = 0;
    for (const QFont& font : fonts) {
        for (const QString& text : kTexts) {
            const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
            roundedDown += std::round(advance) < advance ? 1 : 0;
            for (const Control& control : controls) {
                SCOPED_TRACE(control.name + (u" / "_s + text + u" in "_s + font.family() +
                                             u" "_s + QString::number(font.pixelSize()))
                                                .toStdString());
                const std::unique_ptr<QWidget> widget = control.make(text, font);
                widget->resize(widget->sizeHint());
                EXPECT_EQ(test::paintedText(widget.get()), text) << "at " << widget->width();
                if (advance != std::floor(advance)) {
                    widget->resize(widget->sizeHint().width() - 1, widget->height());
                    EXPECT_NE(test::paintedText(widget.get()), text) << "a pixel less";
                }
            }
        }
    }
    EXPECT_GT(roundedDown, 0) << "the table holds widths that rounding would cut";
}

}  // namespace
}  // namespace quelto::ui
