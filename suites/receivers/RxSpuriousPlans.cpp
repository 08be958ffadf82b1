// The rows of the receiver spurious classes.
#include "suites/receivers/RxSpuriousPlan.h"

#include <QtGlobal>

#include <cstring>

namespace {

using Detection = RxSpuriousPlan::Detection;

std::vector<RxSpuriousPlan> buildRxSpuriousPlans()
{
    std::vector<RxSpuriousPlan> rows;

    // p is reused for every row and reset to defaults before each later one, so the family MZ, -30
    // dBm and productionMinusOne true come back.
    RxSpuriousPlan p;
    p.className = "TestSpurious_QDX7800";
    p.family = ReceiverDut::Family::QDX;
    p.detection = Detection::QDX7800;
    p.inputs = 220;
    // Input 22 is 70 MHz + 220 MHz = 290 MHz; input 219 is 300 MHz + 196 × 100 MHz = 19.9 GHz.
    p.fineCount = 23;
    p.fineStartHz = 70e6;
    p.fineStepHz = 10e6;
    p.coarseStartHz = 300e6;
    p.coarseStepHz = 100e6;
    p.windows = {{100e3, 2.5e6, 0}, {2.5e6, 5.5e9, 1}, {5.5e9, 8e9, 2}, {8e9, 20e9, 3}};
    p.productionMinusOne = false;
    p.noInputText = "No RF input detected, aborting.";
    rows.push_back(p);

    p = RxSpuriousPlan{};
    p.className = "TestSpurious_MZ700";
    p.detection = Detection::MZ700;
    p.inputs = 226;
    p.fineCount = 28;
    p.fineStartHz = 10e6;
    p.fineStepHz = 10e6;
    p.coarseStartHz = 300e6;
    p.coarseStepHz = 100e6;
    p.windows = {{1e6, 6e9, 0}, {6e9, 10e9, 1}, {10e9, 20e9, 2}};
    rows.push_back(p);

    p = RxSpuriousPlan{};
    p.className = "TestSpurious_NV290";
    p.family = ReceiverDut::Family::NV;
    p.detection = Detection::NV290;
    p.inputs = 171;
    p.fineCount = 28;
    p.fineStartHz = 10e6;
    p.fineStepHz = 10e6;
    p.coarseStartHz = 300e6;
    p.coarseStepHz = 100e6;
    p.generatorDbm = -32.0;
    // No windows are set here; the NV290 detection picks the strongest other response by level.
    rows.push_back(p);

    p = RxSpuriousPlan{};
    p.className = "TestSpurious_MZ860";
    p.detection = Detection::MZ860;
    p.inputs = 435;
    p.optionInputs = 408;
    // With fineCount 0 every input is 20 MHz + 100 MHz × i: input 434 is 43.42 GHz, and input 407,
    // the last of the 408 option inputs, is 40.72 GHz.
    p.coarseStartHz = 20e6;
    p.coarseStepHz = 100e6;
    p.generatorDbm = -19.0;
    p.windows = {{1e6, 6e9, 0}, {6e9, 43.5e9, 1}};
    p.lineFormat = "Input Freq %.2f MHz, Spur %.2f dBc @ %.2f MHz, %s";
    p.noInputText = nullptr;
    rows.push_back(p);

    return rows;
}

} // namespace

const RxSpuriousPlan& rxSpuriousPlan(const char* className)
{
    // Built once on the first call; the references returned stay valid until exit.
    static const std::vector<RxSpuriousPlan> plans = buildRxSpuriousPlans();
    for (const RxSpuriousPlan& plan : plans) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    // qFatal ends the program for a class with no row.
    qFatal("Spurious class %s has no plan", className);
}
