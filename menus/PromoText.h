#pragma once
// Text rules of the promo codes: white space trimmed at both ends, and an
// ordinal comparison that ignores case (code point by code point, after the
// simple upper-case mapping of Latin, Greek and Cyrillic letters).

#include <string>
#include <string_view>

namespace PromoText {

std::string Trim(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace PromoText
