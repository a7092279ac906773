// Windows: input comes as window messages, which the message loop never leaves behind.
#include "../PendingInput.h"

PendingInputDispatcher::PendingInputDispatcher() = default;
PendingInputDispatcher::~PendingInputDispatcher() = default;
void PendingInputDispatcher::timerCallback() {}
