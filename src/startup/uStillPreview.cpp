// uStillPreview: to be written.
#include "startup/uStillPreview.h"
