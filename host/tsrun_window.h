/* tsrun: window services. (Group header; filled in by the layer that owns it.) */
#ifndef TSRUN_WINDOW_H
#define TSRUN_WINDOW_H
#include "tsrun_driver.h"
#endif
