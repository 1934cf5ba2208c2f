// uCloseCheck: to be written.
#include "saver/uCloseCheck.h"
