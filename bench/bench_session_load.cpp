// Session files at the sizes a station may be given, loaded through the session as the Load
// dialog does into a shown Information page, then painted: what the operator waits for. Notes
// from a few hundred kB to the longest a file may hold, as one long line, as many short ones and
// as one word; and a file at its bound, filled with test points. One core, wall time, at time
// scale 1.
#include "SuiteRunApplication.h"

#include "core/Preferences.h"
#include "session/FacilityEntry.h"
#include "session/CalTest.h"
#include "session/ModelSession.h"
#include "session/SessionFile.h"

#include "vt_os.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A note of `characters` characters in lines of `lineLength` (0: one line), of words or, with
// `oneWord`, of no space at all (a pasted code or checksum).
QString note(int characters, int lineLength, bool oneWord)
{
    QString text;
    text.reserve(characters);
    const QString words = oneWord ? QStringLiteral("0123456789abcdef")
                                  : QStringLiteral("Unit received with a loose N connector, reseated. ");
    while (text.size() < characters) {
        if (lineLength > 0 && text.size() % (lineLength + 1) == lineLength)
            text.append(QLatin1Char('\n'));
        else
            text.append(words.at(text.size() % words.size()));
    }
    return text;
}

void BM_LoadSessionWithLargeNote(benchmark::State& state)
{
    ensureSuiteRunApplication("bench_session_load");
    vtos::setTimeScale(1.0);
    const int characters = int(state.range(0));
    const int lineLength = int(state.range(1));
    const bool oneWord = state.range(2) != 0;

    static QTemporaryDir folder;
    Preferences prefs;
    std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::NV290, &prefs);
    const QString path = folder.filePath(QStringLiteral("large-note.json"));
    {
        FacilityEntry written;
        written.readFacilityJson(QJsonObject{{"notes", note(characters, lineLength, oneWord)}});
        if (!session->saveSessionFile(&written, path)) {
            state.SkipWithError("the session could not be saved");
            return;
        }
    }

    FacilityEntry facility;
    facility.resize(1280, 800);
    facility.show();
    for (auto _ : state) {
        state.PauseTiming();
        facility.readFacilityJson(QJsonObject());
        facility.repaint();
        state.ResumeTiming();
        if (!session->loadSessionFile(&facility, path)) {
            state.SkipWithError("the session did not load");
            break;
        }
        // Shown: the page painted with its notes laid out as the window would show them.
        facility.repaint();
    }
    const auto* notes = facility.findChild<QPlainTextEdit*>(QStringLiteral("notes"));
    state.counters["characters"] = double(notes->toPlainText().size());
}

// The largest file a session loads: its first test holds as many points as fit under the bound.
void BM_LoadSessionAtItsFileBound(benchmark::State& state)
{
    ensureSuiteRunApplication("bench_session_load");
    vtos::setTimeScale(1.0);
    static QTemporaryDir folder;
    Preferences prefs;
    std::unique_ptr<ModelSession> session = ModelSession::build(DeviceName::NV290, &prefs);
    const QString path = folder.filePath(QStringLiteral("many-points.json"));
    FacilityEntry facility;
    facility.resize(1280, 800);
    facility.show();
    CalTest* test = session->tests.first();
    TestPoint point;
    point.frequency = 1e9;
    point.min_val = -1.0;
    point.max_val = 1.0;
    point.actual_val = 0.25;
    point.pass = point.uses_min = point.uses_max = true;
    point.range = {1e9 - 500.0, 1e9 + 500.0};
    test->testPoints.fill(point, 1000);
    test->testPerformed = true;
    session->saveSessionFile(&facility, path);
    const qint64 perPoint = QFileInfo(path).size() / 1000;
    test->testPoints.fill(point, int(SessionFile::maxFileBytes * 0.98 / double(perPoint)));
    session->saveSessionFile(&facility, path);
    test->testPoints.clear();
    state.counters["points"] = 0.98 * double(SessionFile::maxFileBytes) / double(perPoint);
    state.counters["MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        if (!session->loadSessionFile(&facility, path)) {
            state.SkipWithError("the session did not load");
            break;
        }
        facility.repaint();
    }
}

} // namespace

BENCHMARK(BM_LoadSessionAtItsFileBound)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK(BM_LoadSessionWithLargeNote)
    ->ArgNames({"characters", "line", "oneword"})
    ->Args({300000, 0, 0})
    ->Args({300000, 80, 0})
    ->Args({300000, 0, 1})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 80, 0})
    ->Args({1000000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
