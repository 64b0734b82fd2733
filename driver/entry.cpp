// The driver's entry point. (The dispatcher replaces this placeholder.)
#include "zarvelin.h"
#include "tsrun_driver.h"

extern "C" ZVL_API intptr_t ZARVELIN(int32_t, ZvlDeclaration*, intptr_t*) {
    Tes_seterror(80);
    return 0;
}
extern "C" ZVL_API const unsigned char ZVL_DrvReg[176] = {'Z', 'A', 'R', 'V', 'E', 'L', 'I', 'N'};
