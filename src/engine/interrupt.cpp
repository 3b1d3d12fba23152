/*
 * Keeps one hook per thread; calling it while null does nothing.
 */
#include "engine/interrupt.h"

thread_local void (*interruptHook)() = nullptr;

void setInterruptHook(void (*hook)()) { interruptHook = hook; }

void callInterruptHook() {
  if (interruptHook) interruptHook();
}

void (*currentInterruptHook())() { return interruptHook; }
