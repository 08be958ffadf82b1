#include "session/CalNavigation.h"

#include "app/PromptService.h"

#include <QLabel>
#include <QVBoxLayout>

CalNavigation::CalNavigation(DeviceName kind, Preferences* prefs, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_prefs(prefs)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(deviceModelName(kind), this));
    m_limitsLoaded = true;
}

void CalNavigation::manualSaveSession()
{
    prompts().warning(this, QStringLiteral("Warning"),
                      QStringLiteral("Sessions cannot be saved in this build yet."));
}

void CalNavigation::manualLoadSession()
{
    prompts().warning(this, QStringLiteral("Warning"),
                      QStringLiteral("Sessions cannot be loaded in this build yet."));
}
