#include "platform/WriteSignals.h"

// A closed pipe fails WriteFile (ERROR_NO_DATA), a full disk too; nothing is sent to the
// program that would end it.
void LetWritesFailInstead() {}
