#include "r_interface/boundary.h"

#include "engine/engine.h"
#include "graph/interrupt.h"
#include "r_interface/protect.h"

SEXP& unwindToken() {
  static SEXP token = nullptr;
  return token;
}

void resetQueryState() {
  protectCount = 0;
  interruptHook = nullptr;
  resetEngineState();
}

void checkUserInterrupt() {
  unwindProtect([]() -> SEXP {
    R_CheckUserInterrupt();
    return R_NilValue;
  });
}
