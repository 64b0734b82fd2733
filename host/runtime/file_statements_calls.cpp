// One C function per file statement: each fills the argument slots and
// strings of its operation and forwards it (file_statements.cpp).
#include "file_forwarding.h"
#include "tsrun_file_statements.h"

using namespace tsrun;

namespace {

// The key block's address travels as an integer because the argument slots are integers; intptr_t
// holds a pointer without loss. Statements without a key pass nullptr, and the driver then sees 0
// in slot 0.
intptr_t KeySlot(void* key) { return reinterpret_cast<intptr_t>(key); }

// A statement with one string argument (and optionally a key in slot 0).
int32_t WithString(int32_t operation, void* declaration, void* key, const char* text,
                   uint32_t length) {
    Statement s;
    s.operation = operation;
    s.declaration = declaration;
    s.slots[0] = KeySlot(key);
    s.strings[0] = text;
    // The length goes along separately, so the text needs no terminator and may hold zero bytes,
    // as file positions do.
    s.stringLengths[0] = length;
    s.stringCount = 1;
    // What Forward returns is the driver's own result, not an error code, so it is dropped here
    // and the code is read from the runtime after the call.
    Forward(s);
    return Tes_ERRCODE();
}

// A statement whose result is a string (and optionally a key in slot 0).
Statement StringResult(int32_t operation, void* declaration, void* key, char* out, uint32_t size) {
    // Only prepared here, not sent: the caller may still add strings, then calls Forward and reads
    // outLength, which Forward sets. Reading outLength before that call tells nothing about the
    // driver's answer.
    Statement s;
    s.operation = operation;
    s.declaration = declaration;
    s.slots[0] = KeySlot(key);
    s.stringResult = true;
    s.out = out;
    s.outSize = size;
    return s;
}

// For statements that answer with a number. A 0 is ambiguous: it can be the driver's answer, or
// what Forward returns when the declaration has no driver. Tes_ERRCODE tells them apart, being 80
// in the second case.
int32_t Value(int32_t operation, void* declaration, intptr_t slot0 = 0) {
    Statement s;
    s.operation = operation;
    s.declaration = declaration;
    s.slots[0] = slot0;
    return static_cast<int32_t>(Forward(s));
}

}  // namespace

extern "C" {

// The mode is handed to the driver unread: 66 arrives as 66 in slot 0.
int32_t Tes_FILE_OPEN(void* d, int32_t mode) { return ForwardCode(kOpOpen, d, mode); }
int32_t Tes_FILE_CREATE(void* d) { return ForwardCode(kOpCreate, d); }
int32_t Tes_FILE_CLOSE(void* d) { return ForwardCode(kOpClose, d); }
int32_t Tes_FILE_REMOVE(void* d) { return ForwardCode(kOpRemove, d); }
int32_t Tes_FILE_COPY(void* d, const char* name, uint32_t length) {
    return WithString(kOpCopy, d, nullptr, name, length);
}
int32_t Tes_FILE_RENAME(void* d, const char* name, uint32_t length) {
    return WithString(kOpRename, d, nullptr, name, length);
}

int32_t Tes_FILE_BUILDf(void* d) { return ForwardCode(kOpBuild, d); }
int32_t Tes_FILE_BUILDkey(void* d, void* key) { return ForwardCode(kOpBuildKey, d, KeySlot(key)); }
int32_t Tes_FILE_BUILDindex(void* d, void* key, const char* components, uint32_t length) {
    return WithString(kOpBuildIndex, d, key, components, length);
}
// Takes components before filter, the reverse of the order in which the driver takes them.
int32_t Tes_FILE_BUILDfiltered(void* d, void* key, const char* components,
                               uint32_t componentsLength, const char* filter,
                               uint32_t filterLength) {
    Statement s;
    s.operation = kOpBuildFiltered;
    s.declaration = d;
    s.slots[0] = KeySlot(key);
    // Forward pushes from the highest index down, so strings[0] ends on top of the stack. With
    // components "+T:N" and filter "T:N > 2", "+T:N" is pushed first and the filter above it.
    // Swapping the indexes would hand the driver each text in the other's place.
    s.strings[0] = filter;  // the driver takes the filter first
    s.stringLengths[0] = filterLength;
    s.strings[1] = components;
    s.stringLengths[1] = componentsLength;
    s.stringCount = 2;
    Forward(s);
    return Tes_ERRCODE();
}
int32_t Tes_FILE_EMPTY(void* d) { return ForwardCode(kOpEmpty, d); }
int32_t Tes_FILE_PACK(void* d) { return ForwardCode(kOpPack, d); }

int32_t Tes_FILE_SETfile(void* d) { return ForwardCode(kOpSetFile, d); }
int32_t Tes_FILE_SETfilekey(void* d, void* key) { return ForwardCode(kOpSetFileKey, d, KeySlot(key)); }
int32_t Tes_FILE_SETfilepointer(void* d, int32_t pointer) {
    return ForwardCode(kOpSetFilePointer, d, pointer);
}
int32_t Tes_FILE_SETkey(void* d, void* key) { return ForwardCode(kOpSetKey, d, KeySlot(key)); }
int32_t Tes_FILE_SETkeyvalue(void* d, void* key) { return ForwardCode(kOpSetKeyValue, d, KeySlot(key)); }
// The key goes in slot 0 and the pointer in slot 1, whereas Tes_FILE_SETfilepointer, having no
// key, puts its pointer in slot 0.
int32_t Tes_FILE_SETkeypointer(void* d, void* key, int32_t pointer) {
    return ForwardCode(kOpSetKeyPointer, d, KeySlot(key), pointer);
}
int32_t Tes_FILE_SETkeyvaluepointer(void* d, void* key, int32_t pointer) {
    return ForwardCode(kOpSetKeyValuePointer, d, KeySlot(key), pointer);
}

int32_t Tes_FILE_NEXT(void* d) { return ForwardCode(kOpNext, d); }
int32_t Tes_FILE_PREVIOUS(void* d) { return ForwardCode(kOpPrevious, d); }
// The count is signed and keeps its sign when widened to a slot: -5 arrives as -5.
int32_t Tes_FILE_SKIP(void* d, int32_t count) { return ForwardCode(kOpSkip, d, count); }
int32_t Tes_FILE_GETkey(void* d, void* key) { return ForwardCode(kOpGetByKey, d, KeySlot(key)); }
int32_t Tes_FILE_GETpointer(void* d, int32_t pointer) { return ForwardCode(kOpGetByPointer, d, pointer); }
int32_t Tes_FILE_GETkeypointer(void* d, void* key, int32_t pointer) {
    return ForwardCode(kOpGetKeyPointer, d, KeySlot(key), pointer);
}
// Any nonzero driver result becomes 1, so callers may compare with 1. Without a driver this
// answers 0, the same as "not at the end", and only the error code shows the difference.
int32_t Tes_FILE_EOF(void* d) { return Value(kOpEof, d) != 0 ? 1 : 0; }
int32_t Tes_FILE_BOF(void* d) { return Value(kOpBof, d) != 0 ? 1 : 0; }

// The buffer is filled up with blanks, which are not part of the position. Keep the reported
// length and pass that to Tes_FILE_RESETf or Tes_FILE_REGETf, not the buffer size. An 11-byte
// position in a 512-byte buffer is followed by 501 blanks.
int32_t Tes_FILE_POSITIONf(void* d, char* position, uint32_t size, uint32_t* length) {
    Statement s = StringResult(kOpPosition, d, nullptr, position, size);
    Forward(s);
    // This is the full length of the driver's string, even when the buffer was smaller: 11 bytes
    // into a buffer of 3 stores 3 and reports 11. Callers that do not need it pass null.
    if (length != nullptr) *length = s.outLength;
    return Tes_ERRCODE();
}
int32_t Tes_FILE_POSITIONkey(void* d, void* key, char* position, uint32_t size, uint32_t* length) {
    Statement s = StringResult(kOpKeyPosition, d, key, position, size);
    Forward(s);
    if (length != nullptr) *length = s.outLength;
    return Tes_ERRCODE();
}
int32_t Tes_FILE_RESETf(void* d, const char* position, uint32_t length) {
    return WithString(kOpResetFile, d, nullptr, position, length);
}
int32_t Tes_FILE_RESETkey(void* d, void* key, const char* position, uint32_t length) {
    return WithString(kOpResetKey, d, key, position, length);
}
int32_t Tes_FILE_REGETf(void* d, const char* position, uint32_t length) {
    return WithString(kOpRegetFile, d, nullptr, position, length);
}
int32_t Tes_FILE_REGETkey(void* d, void* key, const char* position, uint32_t length) {
    return WithString(kOpRegetKey, d, key, position, length);
}

int32_t Tes_FILE_ADDf(void* d) { return ForwardCode(kOpAdd, d); }
int32_t Tes_FILE_APPEND(void* d) { return ForwardCode(kOpAppend, d); }
int32_t Tes_FILE_PUTf(void* d) { return ForwardCode(kOpPut, d); }
int32_t Tes_FILE_PUTpointer(void* d, int32_t pointer) { return ForwardCode(kOpPutPointer, d, pointer); }
int32_t Tes_FILE_DELETE(void* d) { return ForwardCode(kOpDelete, d); }
int32_t Tes_FILE_DUPLICATE(void* d) { return Value(kOpDuplicate, d) != 0 ? 1 : 0; }
// Answers whether the driver returned nonzero, not the error code that most statements here
// return.
int32_t Tes_FILE_DUPLICATEkey(void* d, void* key) {
    return Value(kOpKeyDuplicate, d, KeySlot(key)) != 0 ? 1 : 0;
}

int32_t Tes_FILE_HOLD(void* d) { return ForwardCode(kOpHold, d); }
int32_t Tes_FILE_HOLDwait(void* d, int32_t seconds) { return ForwardCode(kOpHoldWait, d, seconds); }
int32_t Tes_FILE_RELEASE(void* d) { return ForwardCode(kOpRelease, d); }
int32_t Tes_FILE_LOCK(void* d) { return ForwardCode(kOpLock, d); }
int32_t Tes_FILE_LOCKwait(void* d, int32_t seconds) { return ForwardCode(kOpLockWait, d, seconds); }
int32_t Tes_FILE_UNLOCK(void* d) { return ForwardCode(kOpUnlock, d); }
int32_t Tes_FILE_WATCH(void* d) { return ForwardCode(kOpWatch, d); }
int32_t Tes_FILE_NOMEMO(void* d) { return ForwardCode(kOpNoMemo, d); }
int32_t Tes_FILE_STREAM(void* d) { return ForwardCode(kOpStream, d); }
int32_t Tes_FILE_FLUSH(void* d) { return ForwardCode(kOpFlush, d); }

// Returns the driver's number itself, so a failure has to be looked up with Tes_ERRCODE.
int32_t Tes_FILE_RECORDS(void* d) { return Value(kOpRecords, d); }
int32_t Tes_FILE_KEYRECORDS(void* d, void* key) { return Value(kOpKeyRecords, d, KeySlot(key)); }
int32_t Tes_FILE_POINTER(void* d) { return Value(kOpPointer, d); }
int32_t Tes_FILE_BYTES(void* d) { return Value(kOpBytes, d); }
int32_t Tes_FILE_KEYNUMBER(void* d) { return Value(kOpKeyNumber, d); }

// Returns the name's length instead of an error code. The name is padded with blanks, not
// terminated, and the length can exceed size when the name was cut, so limit it to size before
// reading the buffer.
uint32_t Tes_FILE_NAME(void* d, char* name, uint32_t size) {
    Statement s = StringResult(kOpName, d, nullptr, name, size);
    Forward(s);
    return s.outLength;
}

// The one statement here with both a string argument and a string result: Forward pushes the
// message before the call and takes the reply off the stack after it. A null reply with size 0
// discards the text, while replyLength still receives its length.
intptr_t Tes_FILE_SEND(void* d, const char* message, uint32_t length, char* reply, uint32_t size,
                       uint32_t* replyLength) {
    Statement s = StringResult(kOpSend, d, nullptr, reply, size);
    s.strings[0] = message;
    s.stringLengths[0] = length;
    s.stringCount = 1;
    // Kept at full slot width, unlike the results that go through Value, and handed back as the
    // driver gave it; an error is left for Tes_ERRCODE.
    intptr_t result = Forward(s);
    if (replyLength != nullptr) *replyLength = s.outLength;
    return result;
}

}  // extern "C"
