#include "app/applog.h"

// Named as the default category, so that the same rules switch both.
Q_LOGGING_CATEGORY(lcApp, "default")
