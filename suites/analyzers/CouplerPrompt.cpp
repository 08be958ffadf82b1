/*
 * Picks the coupler-swap text by order and shows the box only while promptsAllowed holds. It asks
 * promptsAllowed again once the box closes, so an abort that came while the box was up makes ask
 * return false.
 */
#include "suites/analyzers/CouplerPrompt.h"

#include "core/PromptService.h"

QString CouplerPrompt::text() const
{
    return order == Order::Second
               ? QStringLiteral("Now switch to the high frequency directional coupler.")
               : QStringLiteral("Now switch to the higher frequency directional coupler.");
}

bool CouplerPrompt::ask(QWidget* page, const std::function<bool()>& promptsAllowed) const
{
    if (!promptsAllowed())
        return false;
    prompts().message(page, QMessageBox::NoIcon, QString(), text(), QMessageBox::Ok,
                      QMessageBox::NoButton);
    return promptsAllowed();
}
