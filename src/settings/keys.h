#pragma once

#include <QStringView>

// Settings keys read outside the Settings window. Stored values: never rename.
namespace quelto::settings {

// Boolean, on when absent or not a Boolean: the import takes the mix type from the title.
inline constexpr QStringView kAutoExtractMixType = u"autoExtractMixType";
// Bytes: the UTF-8 JSON of the artist profile.
inline constexpr QStringView kArtistProfile = u"quelto.artistProfile";

}  // namespace quelto::settings
