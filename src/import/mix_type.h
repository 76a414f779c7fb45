#pragma once

#include <optional>
#include <vector>

#include <QRegularExpression>
#include <QString>

namespace quelto::import {

struct MixTypePattern {
    QRegularExpression expression;  // case-insensitive
    QString mixType;
};

// The ordered mix-type table, compiled once per process and read-only afterwards. The first
// row that matches anywhere in a title decides, whatever the position of the match.
const std::vector<MixTypePattern>& mixTypePatterns();

// The mix type a title names in parentheses ("Song (Extended Mix)" gives "Extended Mix"), or
// nothing when no row matches.
std::optional<QString> mixTypeForTitle(const QString& title);

}  // namespace quelto::import
