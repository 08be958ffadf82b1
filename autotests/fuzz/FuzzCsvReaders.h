// The readers of the CSV files the fixture suites take from outside, for FuzzReaders::all().
#pragma once

#include "FuzzReaders.h"

#include <vector>

namespace FuzzReaders {

std::vector<Reader> csvReaders();

} // namespace FuzzReaders
