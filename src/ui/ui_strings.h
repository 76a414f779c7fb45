#pragma once

// Texts of the shared controls that carry characters beyond ASCII, written once.
namespace quelto::ui::strings {

inline constexpr char16_t kBlackStar[] = u"★";  // U+2605
inline constexpr char16_t kEnDash[] = u"–";     // U+2013
inline constexpr char16_t kEllipsis[] = u"…";   // U+2026

}  // namespace quelto::ui::strings
