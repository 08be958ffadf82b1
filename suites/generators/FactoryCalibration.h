// The YLM700's factory calibration for one run: read from the analyzer into a 4 MiB buffer,
// its digest checked, unpacked into a temporary INI file and loaded into a Calibration. The
// buffer, the file and its settings live as long as this object; the file is removed with it,
// whichever way the run ends.
#pragma once

#include "vnacal/Calibration.h"
#include "vnacal/IniSettings.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <vector>

class YLM700Device;

class FactoryCalibration
{
public:
    static constexpr std::size_t bufferBytes = 4u * 1024u * 1024u;

    FactoryCalibration();
    ~FactoryCalibration();
    FactoryCalibration(const FactoryCalibration&) = delete;
    FactoryCalibration& operator=(const FactoryCalibration&) = delete;

    // Reads, checks, unpacks and loads; false with the operator's line in errorText() when any
    // step fails ("Error reading factory calibration.", the digest's or the unpacking's line,
    // the file's or the load's error).
    bool load(YLM700Device& analyzer);
    const QString& errorText() const { return m_error; }

    vnacal::Calibration& calibration() { return m_calibration; }

    // The temporary files' name pattern in the system's temporary folder.
    static QString fileTemplate();

private:
    std::vector<unsigned char> m_buffer;
    QTemporaryFile m_file;
    std::unique_ptr<vnacal::IniSettings> m_settings;
    vnacal::Calibration m_calibration;
    QString m_error;
};
