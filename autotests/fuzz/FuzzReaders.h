// The program's readers of data it did not write itself, each fed the bytes of one file or reply
// the way the program reads them: the file's reader on a file made of the bytes, a reply's parser
// on the reply. Shared by the fuzz targets and by the replay test of the normal build.
#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>
#include <vector>

namespace FuzzReaders {

enum class Verdict
{
    Accepted, // the reader took the input
    Refused,  // the reader said it could not
    Misread,  // the reader gave something other than what the input holds: always a fault
};

struct Reader
{
    const char* name; // also the folder of its corpus and the name of its fuzz target
    Verdict (*read)(const QByteArray& bytes);
};

const std::vector<Reader>& all();
// For test failures: the reader's name.
inline void PrintTo(const Reader& reader, std::ostream* out)
{
    *out << reader.name;
}
const Reader* find(const QString& name);

// Once per process (and again after a test case emptied the home), after the QApplication
// exists: prompts answered without a person (questions Yes, everything else its default) and the
// test-limits folder in the scratch folder.
void prepare();
// Where a reader's file is written: a folder of the process's private home, never the real one.
QString scratchFolder();

} // namespace FuzzReaders
