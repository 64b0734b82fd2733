// The catalogue's process-wide state: one instance for all procedure
// threads. The runtime lock (held while procedure code runs) gives the
// threads one at a time, so these are plain variables.
//
// Contract
//   Job:     the catalogue's process-wide state: call request and response,
//            link snapshots, tester details, start-up initialisers
//   Owns:    the state (plain variables, one instance)
//   Threads: procedure threads, one at a time under the runtime lock (the
//            lock makes plain variables safe)
//   Codes:   none
#ifndef SARNOVAX_PROCESS_STATE_H
#define SARNOVAX_PROCESS_STATE_H

#include <cstdint>

namespace sarnovax {

enum CallRequestCode : int32_t { kRequestNone = 0, kRequestInsert = 1, kRequestChange = 2,
                                 kRequestDelete = 3, kRequestSelect = 4 };
enum CallResponseCode : int32_t { kResponseNone = 0, kResponseCompleted = 1, kResponseCancelled = 2 };

// The request handed to the next browse or form that starts, and the
// response a procedure leaves for its caller.
extern int32_t CallRequest;
extern int32_t CallResponse;

// Linking values of the parent tables as loaded by their forms (blank-padded).
struct LinkSnapshots {
    char miscBook[50];
    char newTest[25];
    char occassion[40];
    char oldTest[25];
    char sermon[50];
};
extern LinkSnapshots Links;

// The tester registration form's fields (blank-padded).
struct TesterDetails {
    char name[50];
    char address[50];
    char aptSuite[20];
    char city[35];
    char state[2];
    char zipCode[10];
    char phone[13];
    char fax[14];
    char email[60];
};
extern TesterDetails Tester;

// Start-up: the first initialiser blanks the link snapshots; the second
// blanks the tester details and clears CallRequest and CallResponse, then
// runs the initialisers other modules registered (the table declarations'
// binding to the driver).
void ClearLinkSnapshots();
void InitialiseProgramState();
void RegisterStartupInitialiser(void (*initialiser)());

}  // namespace sarnovax

#endif
