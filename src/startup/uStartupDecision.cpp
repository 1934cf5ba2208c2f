// uStartupDecision: to be written.
#include "startup/uStartupDecision.h"
