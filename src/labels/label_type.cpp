/*
 * Turns label types into stored text, display text and list positions, and text back into types.
 * Both parsers walk kAllLabelTypes and compare with what the switch functions return, so each
 * spelling is kept in one place. A new type must join that array as well as the enum and both
 * switches: the parsers never return a type the array lacks.
 */
#include "labels/label_type.h"

#include "labels/labels_strings.h"

namespace quelto::labels {
namespace {

QString normalised(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'-') {
            folded.append(c);
        }
    }
    return folded.toLower();
}

}  // namespace

QString labelTypeRawValue(LabelType type)
{
    switch (type) {
        case LabelType::Major:
            return QStringLiteral("major");
        case LabelType::MajorIndie:
            return QStringLiteral("majorIndie");
        case LabelType::TrueIndie:
            return QStringLiteral("trueIndie");
        case LabelType::Boutique:
            return QStringLiteral("boutique");
        case LabelType::Micro:
            return QStringLiteral("micro");
        case LabelType::Imprint:
            return QStringLiteral("imprint");
        case LabelType::ArtistRun:
            return QStringLiteral("artistRun");
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, compilers can warn when a new type has none.
    return QStringLiteral("major");
}

std::optional<LabelType> labelTypeFromRawValue(QStringView text)
{
    for (const LabelType type : kAllLabelTypes) {
        if (text == labelTypeRawValue(type)) {
            return type;
        }
    }
    return std::nullopt;
}

QString labelTypeDisplayName(LabelType type)
{
    switch (type) {
        case LabelType::Major:
            return strings::kTypeMajor;
        case LabelType::MajorIndie:
            return strings::kTypeMajorIndie;
        case LabelType::TrueIndie:
            return strings::kTypeTrueIndie;
        case LabelType::Boutique:
            return strings::kTypeBoutique;
        case LabelType::Micro:
            return strings::kTypeMicro;
        case LabelType::Imprint:
            return strings::kTypeImprint;
        case LabelType::ArtistRun:
            return strings::kTypeArtistRun;
    }
    return strings::kTypeMajor;
}

// Relies on the enum having no explicit values and the array the same order: TrueIndie is 2 in
// both.
int labelTypePosition(LabelType type) { return static_cast<int>(type); }

std::optional<LabelType> parseLabelTypeLeniently(QStringView text)
{
    // Text of only spaces and hyphens folds to an empty string, which matches no type.
    const QString wanted = normalised(text);
    for (const LabelType type : kAllLabelTypes) {
        if (wanted == normalised(labelTypeRawValue(type)) ||
            wanted == normalised(labelTypeDisplayName(type))) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace quelto::labels
