#include "labels/label_keys.h"

#include <gtest/gtest.h>

namespace quelto::labels {
namespace {

// The quick test must agree with building the key, for ASCII and for text whose lower case
// differs from its folding.
TEST(LabelKeyTrimmedTest, QuickTestAgreesWithTheKey)
{
    const QString texts[] = {
        QStringLiteral("Acme"),           QStringLiteral("  ACME \n"),    QStringLiteral("Acme Records"),
        QStringLiteral("acm"),            QStringLiteral(""),             QStringLiteral("   "),
        QStringLiteral("\u00C9cole"),     QStringLiteral("\u00E9COLE"),   QStringLiteral("ecole"),
        QStringLiteral("s"),              QStringLiteral("\u017F"),       QStringLiteral("\u03A3\u03B1"),
        QStringLiteral("\u03C2\u03B1"),   QStringLiteral("I"),            QStringLiteral("\u0130"),
    };
    for (const QString& text : texts) {
        for (const QString& name : texts) {
            const QString key = labelKeyTrimmed(name);
            EXPECT_EQ(hasLabelKeyTrimmed(text, key), labelKeyTrimmed(text) == key)
                << text.toStdString() << " vs " << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace quelto::labels
