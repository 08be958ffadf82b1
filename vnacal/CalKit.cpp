/*
 * Reads and writes a calibration kit through IniSettings. Tables of member pointers pair each key
 * with its field once, so reading and writing share keys and order. read() fills a copy and
 * commits it only when the settings' refusal count did not grow during the read. Standards come
 * from a "Standards" array, one index per standard, and the class lists come from KitClasses/SOLT.
 * Lookups by ID scan the standards in file order and take the first match.
 */
#include "vnacal/CalKit.h"

#include "vnacal/IniSettings.h"

#include <QCoreApplication>

#include <array>

namespace vnacal {

namespace {

const QString kVersion = QStringLiteral("Version");

// The SOLT class lists in the order they are stored.
struct ClassList
{
    const char* key;
    // A pointer to member: this->*list selects the kit's own list, so one table drives read, write
    // and classList.
    QList<int32_t> CalKit::*list;
};
// The array position is the class index classList takes: 0 Open, 1 Short, 2 Load, 3 Thru.
const std::array<ClassList, 4> kClassLists = {{{"Open", &CalKit::Open},
                                               {"Short", &CalKit::Short},
                                               {"Load", &CalKit::Load},
                                               {"Thru", &CalKit::Thru}}};

// A Data standard's transmission traces, read and written only when it is not reflect-only.
struct DataTrace
{
    const char* key;
    Trace SParams::*trace;
};
// S11 is not in this table because it is read and written for every Data standard, reflect-only or
// not.
const std::array<DataTrace, 3> kTransmissionData = {
    {{"DataS21", &SParams::S21}, {"DataS12", &SParams::S12}, {"DataS22", &SParams::S22}}};

// The double keys of a standard in the order they are written.
struct DoubleKey
{
    const char* key;
    double CalStandard::*field;
};
// One table for both directions keeps readStandard and writeStandard in step; a field added here
// is stored both ways.
const std::array<DoubleKey, 13> kDoubleKeys = {{{"FMin", &CalStandard::FMin},
                                                {"FMax", &CalStandard::FMax},
                                                {"Delay", &CalStandard::Delay},
                                                {"Loss", &CalStandard::Loss},
                                                {"Z0", &CalStandard::Z0},
                                                {"C0", &CalStandard::C0},
                                                {"C1", &CalStandard::C1},
                                                {"C2", &CalStandard::C2},
                                                {"C3", &CalStandard::C3},
                                                {"L0", &CalStandard::L0},
                                                {"L1", &CalStandard::L1},
                                                {"L2", &CalStandard::L2},
                                                {"L3", &CalStandard::L3}}};

CalStandard readStandard(IniSettings& settings)
{
    CalStandard standard;
    settings.readInt(QStringLiteral("ID"), standard.ID);
    // The bounds Short..Data let the reader refuse a type outside the Kind values, which later
    // stops CalKit::read from committing.
    settings.readInt(QStringLiteral("Type"), standard.Type, CalStandard::Short, CalStandard::Data);
    settings.readString(QStringLiteral("Description"), standard.Description,
                        CalKit::maxDescriptionLength);
    settings.readInt(QStringLiteral("Gender"), standard.Gender);
    for (const DoubleKey& key : kDoubleKeys)
        settings.readDouble(QLatin1String(key.key), standard.*key.field);
    // Only Data standards carry a file name, frequencies and traces; for the others these keys are
    // not read at all.
    if (standard.Type != CalStandard::Data)
        return standard;
    settings.readString(QStringLiteral("DataFileName"), standard.DataFileName,
                        CalKit::maxFileNameLength);
    settings.readDoubleVector(QStringLiteral("DataFreqs"), standard.DataFreqs);
    settings.readBool(QStringLiteral("DataReflectOnly"), standard.DataReflectOnly);
    settings.readComplexVector(QStringLiteral("DataS11"), standard.data.S11);
    for (const DataTrace& data : kTransmissionData) {
        Trace& trace = standard.data.*data.trace;
        // A reflect-only standard stores no transmission, so S21, S12 and S22 are filled with
        // zeros to S11's size. With a 201-point S11, each becomes 201 zeros and all four traces
        // line up point by point.
        if (standard.DataReflectOnly)
            trace.fill(std::complex<double>(), standard.data.S11.size());
        else
            settings.readComplexVector(QLatin1String(data.key), trace);
    }
    return standard;
}

// Writes the same keys readStandard reads, in the same order: non-Data standards stop after the
// doubles, and reflect-only ones stop after DataS11.
void writeStandard(IniSettings& settings, const CalStandard& standard)
{
    settings.setValue(QStringLiteral("ID"), standard.ID);
    settings.setValue(QStringLiteral("Type"), standard.Type);
    settings.setValue(QStringLiteral("Description"), standard.Description);
    settings.setValue(QStringLiteral("Gender"), standard.Gender);
    for (const DoubleKey& key : kDoubleKeys)
        settings.setValue(QLatin1String(key.key), standard.*key.field);
    if (standard.Type != CalStandard::Data)
        return;
    settings.setValue(QStringLiteral("DataFileName"), standard.DataFileName);
    settings.writeDoubleVector(QStringLiteral("DataFreqs"), standard.DataFreqs);
    settings.setValue(QStringLiteral("DataReflectOnly"), standard.DataReflectOnly);
    settings.writeComplexVector(QStringLiteral("DataS11"), standard.data.S11);
    if (standard.DataReflectOnly)
        return;
    for (const DataTrace& data : kTransmissionData)
        settings.writeComplexVector(QLatin1String(data.key), standard.data.*data.trace);
}

} // namespace

CalKit::CalKit() : Description(QCoreApplication::translate("CalKit", "Enter description here")) {}

// A linear scan, so a duplicate ID resolves to the first in file order. The pointer refers into
// standards and is meant to be used before that list changes.
const CalStandard* CalKit::standardWithId(int id) const
{
    for (const CalStandard& standard : standards)
        if (standard.ID == id)
            return &standard;
    return nullptr;
}

// Returns a copy that outlives later changes to the kit; found may be null when the caller only
// wants the standard.
CalStandard CalKit::findStandard(int id, bool* found) const
{
    const CalStandard* standard = standardWithId(id);
    if (found != nullptr)
        *found = standard != nullptr;
    return standard != nullptr ? *standard : CalStandard();
}

QList<int32_t>* CalKit::classList(int classIndex)
{
    // Checked before indexing the table, so classList(4) or classList(-1) returns null.
    if (classIndex < 0 || classIndex >= static_cast<int>(kClassLists.size()))
        return nullptr;
    return &(this->*kClassLists[static_cast<size_t>(classIndex)].list);
}

const QList<int32_t>* CalKit::classList(int classIndex) const
{
    // Reuses the non-const lookup; the const_cast only serves the lookup, and the result goes back
    // out as const.
    return const_cast<CalKit*>(this)->classList(classIndex);
}

QList<int32_t> CalKit::idsNotInClass(int classIndex) const
{
    const QList<int32_t>* members = classList(classIndex);
    QList<int32_t> ids;
    for (const CalStandard& standard : standards) {
        // With no class list every standard counts as outside it. With standards 1, 2, 3 and Open
        // holding {2}, idsNotInClass(0) gives {1, 3}.
        if (members == nullptr || !members->contains(standard.ID))
            ids << standard.ID;
    }
    return ids;
}

QList<CalStandard> CalKit::classStandards(int classIndex) const
{
    QList<CalStandard> result;
    if (const QList<int32_t>* members = classList(classIndex)) {
        // An ID with no standard still adds a default CalStandard, so the result has exactly one
        // entry per listed ID.
        for (int32_t id : *members)
            result << findStandard(id);
    }
    return result;
}

bool CalKit::read(IniSettings& settings)
{
    // A file refused before any reading, such as one past its size bound, reads nothing and leaves
    // the kit untouched.
    if (settings.fileRefused())
        return false;
    settings.beginGroup(QStringLiteral("CalKit"));
    int version = 1;
    settings.readInt(kVersion, version);
    // The group opened above is closed before returning, so the caller's group nesting stays
    // balanced.
    if (version != 1) {
        settings.endGroup();
        return false;
    }
    // Read into a copy: a kit with a refused value changes nothing of this one.
    const int refusedBefore = settings.refusalCount();
    CalKit read = *this;
    settings.readString(QStringLiteral("Description"), read.Description, maxDescriptionLength);
    settings.readInt(QStringLiteral("Connector"), read.Connector);
    // The value was read, but a code outside connectorName's table, such as 8, is refused, and
    // that refusal is what blocks the commit below.
    if (connectorName(read.Connector).isEmpty())
        settings.refuse(QStringLiteral("Connector"), QStringLiteral("is not a known connector"));

    // The count comes from the stored array; each setArrayIndex selects the keys of one standard.
    const int count = settings.beginReadArray(QStringLiteral("Standards"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        read.standards.append(readStandard(settings));
    }
    settings.endArray();

    settings.beginGroup(QStringLiteral("KitClasses"));
    settings.beginGroup(QStringLiteral("SOLT"));
    for (const ClassList& entry : kClassLists)
        settings.readIntList(QLatin1String(entry.key), read.*entry.list);
    settings.endGroup();
    settings.endGroup();
    // Three endGroup calls close SOLT, KitClasses and CalKit in reverse order of opening, before
    // the check, so nesting is balanced either way.
    settings.endGroup();
    // Comparing counts, not testing for zero, means refusals left over from earlier reads on the
    // same settings do not block this one.
    if (settings.refusalCount() != refusedBefore)
        return false;
    *this = std::move(read);
    return true;
}

void CalKit::write(IniSettings& settings) const
{
    settings.beginGroup(QStringLiteral("CalKit"));
    // Always 1, the only version read accepts.
    settings.setValue(kVersion, 1);
    settings.setValue(QStringLiteral("Description"), Description);
    settings.setValue(QStringLiteral("Connector"), Connector);

    settings.beginWriteArray(QStringLiteral("Standards"));
    for (int i = 0; i < standards.size(); ++i) {
        settings.setArrayIndex(i);
        writeStandard(settings, standards.at(i));
    }
    settings.endArray();

    settings.beginGroup(QStringLiteral("KitClasses"));
    settings.beginGroup(QStringLiteral("SOLT"));
    for (const ClassList& entry : kClassLists)
        settings.writeIntList(QLatin1String(entry.key), this->*entry.list);
    settings.endGroup();
    settings.endGroup();
    settings.endGroup();
}

QString connectorName(int code)
{
    struct Connector
    {
        int code;
        const char* text;
    };
    // The codes are not contiguous (100 is Other), so the lookup scans. connectorName(5) gives
    // "2.4mm" and connectorName(8) gives an empty string.
    static constexpr std::array<Connector, 9> connectors = {{{0, "APC"},
                                                             {1, "N"},
                                                             {2, "SMA"},
                                                             {3, "3.5mm"},
                                                             {4, "2.92mm"},
                                                             {5, "2.4mm"},
                                                             {6, "1.8mm"},
                                                             {7, "1.0mm"},
                                                             {100, "Other"}}};
    for (const Connector& connector : connectors)
        if (connector.code == code)
            return QLatin1String(connector.text);
    return QString();
}

} // namespace vnacal
