// The operator's prompt of the intercept tests when their centres reach 2 GHz: swap the
// low-frequency directional coupler for the high-frequency one. The second-order classes and
// the third-order classes each have their text; a test's PauseForDirectionalCoupler slot asks
// through it and, once the operator has pressed OK, cables step 2 of its set-up.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class CouplerPrompt
{
public:
    enum class Order
    {
        Second, // IP2
        Third,  // IP3
    };

    explicit CouplerPrompt(Order order) : order(order) {}

    QString text() const;
    // Shows the box (no title, OK) on the page; true once the operator closed it. False, with
    // nothing shown, when promptsAllowed says an abort or a closing page waits, and false when
    // that came while the box was up: the cables are then left as they are.
    bool ask(QWidget* page, const std::function<bool()>& promptsAllowed) const;

private:
    Order order;
};
