#pragma once

// GCC 12, optimising at -O3, takes a short literal put before a temporary std::string
// ("L" + num(i)) for a memcpy whose source and destination overlap, and warns with -Wrestrict
// from inside std::string (GCC bugs 105329 and 105651); nothing overlaps there. The one
// statement given is compiled with that warning off; every other warning still applies to it.
#define QUELTO_NO_FALSE_RESTRICT(...)                                                    \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"") \
        __VA_ARGS__ _Pragma("GCC diagnostic pop")
