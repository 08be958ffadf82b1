/*
 * Both models' images get the same defaults through one template: the whole object is set to 0xFF
 * first, then each named field and table is overwritten.
 */
#include "DefaultCalImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace xkd {
namespace {

template <class Table> void fillTable(Table& table, float value)
{
    // Treats a nested float table as one flat run of sizeof(Table) / sizeof(float) values.
    float* first = &table[0][0][0];
    std::fill(first, first + sizeof(Table) / sizeof(float), value);
}

template <class Image> void fillDefaults(Image& image)
{
    // Every byte first: the spare areas read 0xFF, as in erased flash.
    std::memset(&image, 0xFF, sizeof(Image));
    image.calDate = 0;
    std::fill(std::begin(image.temperatures), std::end(image.temperatures), 0.0f);
    fillTable(image.levelTable, 0.0f);
    fillTable(image.dcOffsetTable, 0.0f);
    fillTable(image.flatnessTable, 1.0f);
    fillTable(image.reservedTable, 0.0f);
    fillTable(image.iqGainTable, 1.0f);
    fillTable(image.iqPhaseTable, 0.0f);
    image.dacStepsPerPpm = defaultDacStepsPerPpm;
    std::fill(std::begin(image.dacHistory), std::end(image.dacHistory), freeDacEntry);
    // Entry 0 holds the default word and the rest stay free, so appendDacWord starts at entry 1.
    image.dacHistory[0] = defaultImageTimebaseDac;
}

} // namespace

void fillDefaultImage(Xkd80CalData& image)
{
    fillDefaults(image);
}

void fillDefaultImage(Xkd900CalData& image)
{
    fillDefaults(image);
}

} // namespace xkd
