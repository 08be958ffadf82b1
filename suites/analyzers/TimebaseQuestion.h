// The operator's question of the analyzer timebase tests before a correction is written into the
// unit: its text for the model and the measured error, asked as a Yes/No box, and the family's
// write that follows on Yes. Shared by the analyzer families; GUI thread for ask(), the test's
// worker for write().
#pragma once

#include <QString>

#include <functional>

class QWidget;

class TimebaseQuestion
{
public:
    // errorPpm: the measured error, which decides the "not recommended" sentence; write: the
    // family's correction, true when the unit stored it.
    TimebaseQuestion(QString model, double errorPpm, std::function<bool()> write = {});

    QString text() const;
    // Asks with the box titled "Update Correction"; true on Yes (No or a closed box: false).
    bool ask(QWidget* parent) const;
    // Runs the write; false when there is none or the unit refused it.
    bool write() const;

    // What the test writes when the unit refused the correction.
    static QString notWrittenText();

private:
    QString model;
    double errorPpm;
    std::function<bool()> writer;
};
