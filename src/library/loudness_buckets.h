#pragma once

#include "values/loudness_buckets.h"

// The loudness classes live with the plain values, where the Labels tab reaches them too.
namespace quelto::library {

using values::LufsBucket;
using values::kVeryLoudText;
using values::kLoudText;
using values::kModerateText;
using values::kDynamicText;
using values::rawValue;
using values::lufsBucketFromRawValue;
using values::allLufsBuckets;
using values::lufsBucketContains;

}  // namespace quelto::library
