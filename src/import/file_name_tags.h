#pragma once

#include <optional>

#include <QString>

// Values that file names carry when tags lack them: a leading 7- or 8-digit store id with an
// underscore ("12345678_Track_Name"), the artist before " - ", and a tempo and key after the
// title ("Artist - Title 128 8A").
namespace quelto::import {

struct FileNameTags {
    std::optional<QString> storeId;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<double> bpm;
    std::optional<QString> key;

    bool operator==(const FileNameTags&) const = default;
};

struct TitleBpmKey {
    QString title;
    std::optional<double> bpm;  // present together with key, or both absent
    std::optional<QString> key;

    bool operator==(const TitleBpmKey&) const = default;
};

// Takes the file's name without its extension.
FileNameTags parseFileName(const QString& baseName);

// "Title 128 Am" gives ("Title", 128, "Am"); anything that does not fit (fewer than three
// words, a tempo outside 60-250, an invalid key) comes back whole as the title.
TitleBpmKey splitTitleBpmKey(const QString& text);

// "Am", "F#min", "Bbmaj", "C", "8A", "12b" are keys; "H", "Cmajor", "C#m7", "123A" are not.
bool isValidMusicalKey(const QString& text);

}  // namespace quelto::import
