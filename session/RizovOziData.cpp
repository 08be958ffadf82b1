/*
 * Keeps a family's results record as one byte array sized by its layout. The header is written
 * once at construction, and every value is stored as an eight-byte little-endian double at an
 * offset the layout computes. Each read and write first checks, through isOwnSection and holds,
 * that the section belongs to this family and that the index range lies inside it, so no access
 * reaches bytes outside its section. saveResultsTable hands the whole image to the record's
 * results file.
 */
#include "session/RizovOziData.h"

#include <cstring>

RizovOziData::RizovOziData(RizovOziFamily family)
    : m_layout(&rizovOziLayout(family)), m_bytes(m_layout->recordSize(), '\0')
{
    // Name padding and the gap before the data stay zero.
    int offset = 0;
    // Header words come first: the leading word only for CountedAfterLeadingWord, and the
    // declared-section count for both counted forms. Uncounted starts directly with the name
    // entries.
    if (m_layout->headerForm == RizovOziHeaderForm::CountedAfterLeadingWord) {
        putInt32(offset, RizovOziLayout::kLeadingWord);
        offset += 4;
    }
    if (m_layout->headerForm != RizovOziHeaderForm::Uncounted) {
        putInt32(offset, m_layout->declaredSectionCount());
        offset += 4;
    }
    for (int i = 0; i < m_layout->sectionCount; ++i) {
        const RizovOziSectionLayout& section = m_layout->sections[i];
        // An undeclared section gets no name entry here, yet the layout still reserves its data,
        // so the sections after it keep their offsets.
        if (!section.declared)
            continue;
        // At most kNameBytes - 1 characters are copied, which leaves at least one zero byte to end
        // the name within its slot; the point count follows right after the slot.
        const int nameLength =
            int(qMin(std::strlen(section.name), size_t(RizovOziLayout::kNameBytes - 1)));
        std::memcpy(m_bytes.data() + offset, section.name, size_t(nameLength));
        putInt32(offset + RizovOziLayout::kNameBytes, section.points);
        offset += RizovOziLayout::kEntryBytes;
    }
}

RizovOziSection RizovOziData::section(const char* name) const
{
    return RizovOziSection(family(), m_layout->sectionIndex(name));
}

bool RizovOziData::isOwnSection(RizovOziSection section) const
{
    return section.belongsTo(family()) && section.index() >= 0 &&
           section.index() < m_layout->sectionCount;
}

int RizovOziData::sectionOffset(RizovOziSection section) const
{
    return isOwnSection(section) ? m_layout->sectionOffset(section.index()) : -1;
}

int RizovOziData::sectionValueCount(RizovOziSection section) const
{
    return isOwnSection(section) ? m_layout->sectionValueCount(section.index()) : 0;
}

bool RizovOziData::holds(RizovOziSection section, qint64 firstIndex, qint64 count) const
{
    // qint64 keeps firstIndex + count from overflowing. For a section of 6 doubles, (4, 2) fits
    // and (5, 2) is refused because 7 > 6; an empty range is accepted even at the section's end.
    return isOwnSection(section) && firstIndex >= 0 && count >= 0 &&
           firstIndex + count <= m_layout->sectionValueCount(section.index());
}

double RizovOziData::value(RizovOziSection section, int index) const
{
    // A refused index reads as 0.0, which cannot be told apart from a stored zero.
    if (!holds(section, index, 1))
        return 0.0;
    // Each double takes 8 bytes, so index n starts 8 * n bytes into the section.
    return doubleAt(m_layout->sectionOffset(section.index()) + 8 * index);
}

bool RizovOziData::setValue(RizovOziSection section, int index, double value)
{
    if (!holds(section, index, 1))
        return false;
    putDouble(m_layout->sectionOffset(section.index()) + 8 * index, value);
    return true;
}

bool RizovOziData::setValues(RizovOziSection section, int firstIndex,
                             const std::vector<double>& values)
{
    // The whole range is checked before any byte is written, so a refused call leaves the record
    // unchanged.
    if (!holds(section, firstIndex, qint64(values.size())))
        return false;
    int offset = m_layout->sectionOffset(section.index()) + 8 * firstIndex;
    for (double v : values) {
        putDouble(offset, v);
        offset += 8;
    }
    return true;
}

bool RizovOziData::copyImageFrom(const RizovOziData& other)
{
    if (other.family() != family())
        return false;
    // Only the bytes are replaced: the layout already matches through the family check, and
    // m_resultsFile is left as it was.
    m_bytes = other.m_bytes;
    return true;
}

void RizovOziData::putInt32(int offset, qint32 value)
{
    const auto bits = quint32(value);
    char* bytes = m_bytes.data() + offset;
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xff);
}

void RizovOziData::putDouble(int offset, double value)
{
    // The double's bit pattern is copied into an integer and written low byte first, so the image
    // is little-endian whatever the host's byte order.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char* bytes = m_bytes.data() + offset;
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xff);
}

double RizovOziData::doubleAt(int offset) const
{
    quint64 bits = 0;
    const char* bytes = m_bytes.constData() + offset;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(quint8(bytes[i])) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool saveResultsTable(quint32 serial, RizovOziData& record, QString* errorText)
{
    const RizovOziLayout& layout = record.layout();
    return record.resultsFile().writeResultsTableFile(
        serial, record.bytes(), QString::fromLatin1(layout.folder),
        QString::fromLatin1(layout.extension), errorText);
}
