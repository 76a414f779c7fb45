/*
 * Holds the texts the user sees during a CSV export: the failure alert's and the file filter's.
 */
#pragma once

#include <QStringView>

namespace quelto::stats::csv_texts {

inline constexpr QStringView kWriteFailedTitle = u"Couldn't export the CSV";
inline constexpr QStringView kWriteFailedAdvice = u"Try choosing a different folder.";
inline constexpr QStringView kNameFilter = u"CSV files (*.csv)";

}  // namespace quelto::stats::csv_texts
