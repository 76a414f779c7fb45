#pragma once

#include <string>

#include <gtest/gtest.h>

#include <QStringList>

#include "support/library_fixture.h"

namespace quelto::library::test {

// A library model for the edit operations, with the checks that every edit must leave true.
class LibraryEditTest : public LibraryModelTest {
protected:
    // No dangling reference and no tag that no track carries.
    void expectConsistent()
    {
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags WHERE NOT EXISTS "
                           "(SELECT 1 FROM track_tags WHERE track_tags.tag_id = tags.id)"),
                  0);
    }

    // A finished live track for each id, then the published state loaded.
    void insertLiveTracks(const QStringList& trackIds)
    {
        for (const QString& id : trackIds) {
            insertTrack(id, analysis::AnalysisStatus::Completed);
        }
        await(model->reloadTracks());
    }

    static QString q(const char* text) { return QString::fromUtf8(text); }
};

}  // namespace quelto::library::test
