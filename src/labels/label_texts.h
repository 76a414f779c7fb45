#pragma once

#include <QString>

// Texts of the label records that users see or that logs carry, written as UTF-8.
namespace quelto::labels::texts {

inline const QString kTypeMajor = QStringLiteral("Major");
inline const QString kTypeMajorIndie = QStringLiteral("Major Indie");
inline const QString kTypeTrueIndie = QStringLiteral("True Indie");
inline const QString kTypeBoutique = QStringLiteral("Boutique");
inline const QString kTypeMicro = QStringLiteral("Micro");
inline const QString kTypeImprint = QStringLiteral("Imprint");
inline const QString kTypeArtistRun = QStringLiteral("Artist-Run");

// The contact status every label the app creates starts with.
inline const QString kSubmissionStatusPending = QStringLiteral("pending");

// Stages of the label store's failures, as logged and reported.
inline const QString kStageLoad = QStringLiteral("labels_load");
inline const QString kStageBackfill = QStringLiteral("label_backfill");
inline const QString kStageDelete = QStringLiteral("label_delete");
inline const QString kStageUpdate = QStringLiteral("label_update");
inline const QString kStageRating = QStringLiteral("label_rating");

}  // namespace quelto::labels::texts
