#include "app/AppResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(app);
}

void initAppResources()
{
    static const bool once = (registerResources(), true);
    Q_UNUSED(once);
}
