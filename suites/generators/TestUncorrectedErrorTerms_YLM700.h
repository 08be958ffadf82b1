// The YLM700's raw directivity, source match and load match of both ports, computed from the
// standards measured in the factory, judged by their worst value below and from 24 GHz; the
// six term traces go into the results record, the report's charts and the session file.
#pragma once

#include "suites/generators/YlmTest.h"

#include <QVector>

#include <array>

class TestUncorrectedErrorTerms_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestUncorrectedErrorTerms_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results);

    void writeReport(ReportDocument* document) override;
    void run() override;
    void saveErrorTerms(QJsonObject& object) const override;
    void loadErrorTerms(const QJsonObject& object) override;

    // Points below this belong to band 0, the others to band 1 (Hz).
    static constexpr double bandSplitHz = 24e9;
    // The record's room per term.
    static constexpr int recordPoints = 1601;

    const QString termNames[3] = {QStringLiteral("directivity"), QStringLiteral("source match"),
                                  QStringLiteral("load match")};
    // Frequencies of the factory calibration (Hz), and the terms in dB at them: port 1 (the
    // forward terms), port 2 (the reverse terms).
    QVector<double> freqs;
    QVector<double> p1dir, p1src, p1load;
    QVector<double> p2dir, p2src, p2load;

private:
    // The six term vectors in point order.
    std::array<const QVector<double>*, 6> terms() const
    {
        return {&p1dir, &p1src, &p1load, &p2dir, &p2src, &p2load};
    }
};
