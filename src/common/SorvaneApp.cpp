/*
 * Defines the program's single application object and the mutex that guards its next-check-row
 * counter.
 */
#include "common/SorvaneApp.h"

namespace sorvane {

CSorvaneApp theApp;
std::mutex g_csNextCheckRow;

}  // namespace sorvane
