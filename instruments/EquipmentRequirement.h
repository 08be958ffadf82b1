// What the Equipment page shows for one required equipment role: the kind of equipment, the
// range it must cover and the models suggested for it.
#pragma once

#include <QString>
#include <QVector>

// Ids of the suggested lab-equipment models; the item data of the suggested-model lists, read
// by the drivers to pick a command dialect, sensor or DUT-family instrument.
struct EquipmentModelId
{
    enum : int
    {
        None = -1,
        AgilentMxg = 100,    // MXG series (N518x) or compatible, SCPI
        Agilent8340 = 101,   // 8340/8341 or compatible, HP BASIC
        Agilent8665B = 102,  // 8665B or compatible, HP-SL
        Hp83650B = 104,      // HP 83650B and HP 8360L
        Agilent33120A = 105, // function generator
        VeltraceXkd80A = 106,
        KeysightU2002A = 200, // USB vendor id 0x2A8D
        KeysightU2055XA = 201,
        AgilentU2002A = 202, // USB vendor id 0x0957
        KeysightU2066XA = 203,
        VeltraceMz = 303,    // an MZ700A/B, MZ860B or MZ860 serving as spectrum analyzer
        VeltraceKr80C = 305, // a KR80C serving as spectrum analyzer
        AgilentE5052B = 400,
        KeysightE5055A = 401,
        HolzworthHA7402 = 402,
    };
};

struct SuggestedModel
{
    QString modelText;
    int modelId = EquipmentModelId::None;
};

inline bool operator==(const SuggestedModel& a, const SuggestedModel& b)
{
    return a.modelText == b.modelText && a.modelId == b.modelId;
}

struct EquipmentRequirement
{
    QString category;
    QString rangeText;
    QVector<SuggestedModel> suggestions;
};
