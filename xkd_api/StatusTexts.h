// The texts of the library's status codes.
#pragma once

#include "xkd_api.h"

namespace xkd {

// The text of a status; "Unknown status" for a value that is not a status of the library.
const char* statusText(XkdStatus status);

} // namespace xkd
