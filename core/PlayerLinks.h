#pragma once
// Links the player asks for (a link gift, the store page, the feedback mail).
// A link that cannot open on this machine (no opener, a kind of link the
// desktop has nothing for) is logged as before and also told to the player on
// the scene's toast banner, so a tap never seems to do nothing.

#include <string>

namespace PlayerLinks {

// Opens the link; false, with the toast "This link can't be opened here", when it did not open.
bool Open(const std::string& url);
// Only the toast, for a link refused before it was handed on.
void TellCannotOpen();

}  // namespace PlayerLinks
