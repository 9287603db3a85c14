#include "platform/Resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares the resource's registration function, which lives in the
// global namespace.
static void initKiveditResources() {
    Q_INIT_RESOURCE(kivedit);
}

namespace kiv {

void InitResources() {
    static const bool done = (initKiveditResources(), true);
    (void)done;
}

}  // namespace kiv
