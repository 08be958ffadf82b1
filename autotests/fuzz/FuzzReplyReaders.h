// The readers of instrument replies, for FuzzReaders::all().
#pragma once

#include "FuzzReaders.h"

#include <vector>

namespace FuzzReaders {

std::vector<Reader> replyReaders();

} // namespace FuzzReaders
