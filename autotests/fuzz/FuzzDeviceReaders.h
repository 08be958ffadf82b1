// The readers of files and images from instruments and their makers, for FuzzReaders::all().
#pragma once

#include "FuzzReaders.h"

#include <vector>

namespace FuzzReaders {

std::vector<Reader> deviceReaders();

} // namespace FuzzReaders
