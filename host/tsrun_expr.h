/* tsrun: expr services. (Group header; filled in by the layer that owns it.) */
#ifndef TSRUN_EXPR_H
#define TSRUN_EXPR_H
#include "tsrun_driver.h"
#endif
