// Long loops poll for a user interrupt. The R build installs a hook that
// throws a C++ exception when R wants to stop; other builds leave it null.
#ifndef KPATHS_ENGINE_INTERRUPT_H
#define KPATHS_ENGINE_INTERRUPT_H

// Per thread: worker threads, which must never call R, poll a flag of their
// own instead.
extern thread_local void (*interruptHook)();

// Sets this thread's hook from where it is defined: GCC's sanitizer builds
// have lost the address of the thread-local hook when other files stored
// it on a worker thread that had caught an error.
void setInterruptHook(void (*hook)());

// Calls this thread's hook, if any; defined beside the hook, since GCC's
// sanitizer builds have also lost its address when other files read it on
// a worker thread.
void callInterruptHook();

// This thread's hook, to be restored after a while with another.
void (*currentInterruptHook())();

// Calls the hook once every 4096 polls on the same counter.
inline void pollInterrupt(unsigned& counter) {
  if ((++counter & 4095u) == 0) callInterruptHook();
}

#endif
