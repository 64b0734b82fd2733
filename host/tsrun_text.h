/* tsrun: text services. (Group header; filled in by the layer that owns it.) */
#ifndef TSRUN_TEXT_H
#define TSRUN_TEXT_H
#include "tsrun_driver.h"
#endif
