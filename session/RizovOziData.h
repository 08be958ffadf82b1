// The raw results record of a session: a fixed binary image of every measured value of the
// calibration for the factory. It starts with its family's header and a zero data area, the
// session's tests fill their sections, and after each test the whole image is written to the
// session's results file. The image is the file format: little-endian, laid out by the family's
// table (RizovOziLayout).
#pragma once

#include "session/RizovOziLayout.h"
#include "session/RizovOziResultsFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

class RizovOziData
{
public:
    // Writes the header and zeroes the data area.
    explicit RizovOziData(RizovOziFamily family);
    RizovOziData(const RizovOziData&) = default;
    // Assigning a record would also replace the session's results file name; a test that works on
    // its own copy puts it back with copyImageFrom().
    RizovOziData& operator=(const RizovOziData&) = delete;

    RizovOziFamily family() const { return m_layout->family; }
    const RizovOziLayout& layout() const { return *m_layout; }
    // The whole record as written to the file.
    const QByteArray& bytes() const { return m_bytes; }
    int size() const { return int(m_bytes.size()); }

    // The section of this record with that name (the undeclared ones included); one that no
    // access accepts when there is none.
    RizovOziSection section(const char* name) const;
    // Byte offset of the section's data, -1 when the section is not one of this record's.
    int sectionOffset(RizovOziSection section) const;
    // Number of doubles the section holds, 0 when it is not one of this record's.
    int sectionValueCount(RizovOziSection section) const;

    // The double at `index` within the section, counted from the section's first double; 0 for
    // an index outside it.
    double value(RizovOziSection section, int index) const;
    // Each refuses (false, record unchanged) a section of another family or an index range that
    // does not lie wholly inside the section.
    bool setValue(RizovOziSection section, int index, double value);
    bool setValues(RizovOziSection section, int firstIndex, const std::vector<double>& values);

    // Takes over the whole image of another record of the same family (false otherwise); the
    // session's results file stays this record's.
    bool copyImageFrom(const RizovOziData& other);

    RizovOziResultsFile& resultsFile() { return m_resultsFile; }
    const RizovOziResultsFile& resultsFile() const { return m_resultsFile; }

private:
    bool isOwnSection(RizovOziSection section) const;
    bool holds(RizovOziSection section, qint64 firstIndex, qint64 count) const;
    void putInt32(int offset, qint32 value);
    void putDouble(int offset, double value);
    double doubleAt(int offset) const;

    const RizovOziLayout* m_layout;
    QByteArray m_bytes;
    RizovOziResultsFile m_resultsFile;
};

// Writes the record whole to its session's results file, in its family's folder and with its
// family's extension. Returns false with a reason when nothing could be written, for the running
// test to report; the calibration goes on either way.
bool saveResultsTable(quint32 serial, RizovOziData& record, QString* errorText = nullptr);

// The record type of one family, as the session holds it.
template <RizovOziFamily Family> class RizovOziRecord : public RizovOziData
{
public:
    RizovOziRecord() : RizovOziData(Family) {}
};

using RizovOziData_QDX7800 = RizovOziRecord<RizovOziFamily::QDX7800>;
using RizovOziData_MZ700 = RizovOziRecord<RizovOziFamily::MZ700>;
using RizovOziData_MZ860 = RizovOziRecord<RizovOziFamily::MZ860>;
using RizovOziData_NV290 = RizovOziRecord<RizovOziFamily::NV290>;
using RizovOziData_YLM700 = RizovOziRecord<RizovOziFamily::YLM700>;
using RizovOziData_XKD80A = RizovOziRecord<RizovOziFamily::XKD80A>;
using RizovOziData_XKD900A = RizovOziRecord<RizovOziFamily::XKD900A>;
using RizovOziData_TWX3 = RizovOziRecord<RizovOziFamily::TWX3>;
using RizovOziData_TWX70 = RizovOziRecord<RizovOziFamily::TWX70>;
