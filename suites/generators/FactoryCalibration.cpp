#include "suites/generators/FactoryCalibration.h"

#include "instruments/dut/YLM700Device.h"
#include "vnacal/FactoryCalImage.h"

#include <QDir>

// Every file an image unpacks to is read: the image's own bound is the one the operator meets.
static_assert(vnacal::Calibration::maxFileBytes >= vnacal::FactoryCalImage::maxFileBytes);

FactoryCalibration::FactoryCalibration() : m_file(fileTemplate()) {}

FactoryCalibration::~FactoryCalibration()
{
    // The settings object reads the file: it goes first, then the file (QTemporaryFile
    // removes it).
    m_settings.reset();
}

QString FactoryCalibration::fileTemplate()
{
    return QDir::tempPath() + QStringLiteral("/ylm700-factory-cal-XXXXXX.ini");
}

bool FactoryCalibration::load(YLM700Device& analyzer)
{
    m_buffer.assign(bufferBytes, 0);
    if (!analyzer.readFactoryCal(m_buffer)) {
        m_error = QStringLiteral("Error reading factory calibration.");
        return false;
    }
    QByteArray file;
    const vnacal::FactoryCalImage::Status status = vnacal::FactoryCalImage::decode(m_buffer, file);
    // The image has served: the 4 MiB go now rather than at the end of a long sweep.
    std::vector<unsigned char>().swap(m_buffer);
    if (status != vnacal::FactoryCalImage::Ok) {
        m_error = vnacal::FactoryCalImage::errorText(status);
        return false;
    }
    if (!m_file.open() || m_file.write(file) != file.size() || !m_file.flush()) {
        m_error = QStringLiteral("Unable to write the factory calibration to %1: %2")
                      .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
        return false;
    }
    m_file.close();
    m_settings =
        std::make_unique<vnacal::IniSettings>(m_file.fileName(), vnacal::Calibration::maxFileBytes);
    QString loadError;
    if (!m_calibration.load(*m_settings, &loadError)) {
        m_error =
            loadError.isEmpty() ? QStringLiteral("Error reading factory calibration.") : loadError;
        return false;
    }
    return true;
}
