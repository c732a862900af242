// What the quote records' readers and writers share.
#pragma once

#include "base/jsonrecord.h"

namespace mirsel {

// Quotes travel inside project files and the shop's rates inside the preferences: one bad value must
// not cost the rest, so an integer past 32 bits keeps its default rather than stopping the read.
// NaN and the infinities are written as the texts "nan", "inf" and "-inf", which read back as the
// field's default.
inline constexpr JsonRecordRules kQuoteJsonRules{.wideIntegersRaise = false, .nonFiniteAsText = true};

}  // namespace mirsel
