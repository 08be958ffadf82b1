// The operator at the JDLT-7's "Freq Adj" screw, answering the frequency test's adjustment
// dialog: each time the dialog has handled a reading, the source moves to the next offset from
// 1 GHz of the list; after the last one the operator closes the window. Optionally Abort is
// pressed instead once that many readings were handled. The bench's own hand at the screw
// (Source::screwHand) steps aside while this one turns it. GUI thread.
#pragma once

#include "SimBench.h"
#include "suites/fixtures/TestFrequency_JDLT7.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FreqAdjOperator
{
    std::vector<double> offsetsHz;
    // The readings the dialog handled, in Hz from 1 GHz.
    std::vector<double> readings;
    // Abort is pressed once this many readings were handled (-1: never); abortMs: how long it
    // took until the run had ended.
    int abortAfter = -1;
    double abortMs = -1.0;

    // The dialog's answer for ScriptedPrompts::answerDialog; this object outlives the run.
    std::function<int(QDialog*)> answer(TestFrequency_JDLT7* test,
                                        std::string sourceId = "JDLT:70007")
    {
        return [this, test, sourceId](QDialog* dialog) {
            vtsim::SimBench& bench = vtsim::SimBench::instance();
            if (std::optional<vtsim::Source> source = bench.source(sourceId)) {
                source->screwHand.reset();
                bench.setSource(*source);
            }
            QObject hand;
            std::size_t next = 0;
            // Blocking: the worker measures again only once the hand has moved the source, and
            // this runs after the test's own slot has handled the reading.
            QObject::connect(
                test, &TestFrequency_JDLT7::freqChanged, &hand,
                [&, this, dialog](double offsetHz) {
                    if (!dialog->isVisible())
                        return;
                    readings.push_back(offsetHz);
                    if (abortAfter >= 0 && int(readings.size()) >= abortAfter) {
                        abortAfter = -1;
                        // Pressed once this reading is released, as a click that comes later.
                        QTimer::singleShot(0, test, [this, test] {
                            QElapsedTimer timer;
                            timer.start();
                            test->abortTest();
                            abortMs = double(timer.nsecsElapsed()) / 1e6;
                        });
                        return;
                    }
                    if (next == offsetsHz.size()) {
                        dialog->reject();
                        return;
                    }
                    if (std::optional<vtsim::Source> source = bench.source(sourceId)) {
                        source->frequencyHz = 1e9 + offsetsHz[next];
                        bench.setSource(*source);
                    }
                    ++next;
                },
                Qt::BlockingQueuedConnection);
            return dialog->exec();
        };
    }
};
