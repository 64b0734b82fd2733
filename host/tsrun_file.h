/* tsrun: file services. (Group header; filled in by the layer that owns it.) */
#ifndef TSRUN_FILE_H
#define TSRUN_FILE_H
#include "tsrun_driver.h"
#endif
