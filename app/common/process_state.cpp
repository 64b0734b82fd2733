// Process-wide state and the start-up initialisers.
#include "common/process_state.h"

#include <cstring>
#include <vector>

namespace sarnovax {

int32_t CallRequest = 0;
int32_t CallResponse = 0;
LinkSnapshots Links;
TesterDetails Tester;

namespace {
std::vector<void (*)()>& initialisers() {
    static std::vector<void (*)()> list;
    return list;
}
}  // namespace

void ClearLinkSnapshots() { std::memset(&Links, ' ', sizeof Links); }

void InitialiseProgramState() {
    std::memset(&Tester, ' ', sizeof Tester);  // the state is two blanks too
    CallRequest = 0;
    CallResponse = 0;
    for (auto init : initialisers()) init();
}

void RegisterStartupInitialiser(void (*initialiser)()) { initialisers().push_back(initialiser); }

}  // namespace sarnovax
