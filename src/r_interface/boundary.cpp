/*
 * Ends a failed call with a classed R error and keeps the state that guardedCall and unwindProtect
 * share. failWith formats a message; raiseError looks up the class of its kind and hands both to
 * native_error in the kpaths namespace. Neither returns: control leaves by R's jump.
 */
#include "r_interface/boundary.h"

#include <cstdarg>
#include <cstring>

#include "engine/interrupt.h"
#include "r_interface/protect.h"

// Returned by reference so that guardedCall can install its own token and put the outer one back.
SEXP& unwindToken() {
  static SEXP token = nullptr;
  return token;
}

void resetQueryState() {
  // R restores its own protection stack when an error jumps out, so the count is only zeroed,
  // without UNPROTECT.
  protectCount = 0;
  interruptHook = nullptr;
}

void checkUserInterrupt() {
  unwindProtect([]() -> SEXP {
    R_CheckUserInterrupt();
    return R_NilValue;
  });
}

namespace {

// The condition class of each kind, as R/errors.R lists them.
const char* classOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kBadArgument:
      return "kpaths_bad_argument";
    case ErrorKind::kBadWeight:
      return "kpaths_bad_weight";
    case ErrorKind::kNegativeCycle:
      return "kpaths_negative_cycle";
    case ErrorKind::kInfinitePaths:
      return "kpaths_infinite_paths";
    case ErrorKind::kBadState:
      return "kpaths_bad_state";
    case ErrorKind::kTooLarge:
      return "kpaths_too_large";
    case ErrorKind::kNone:
      break;
  }
  return nullptr;
}

}  // namespace

void raiseError(ErrorKind kind, const char* message) {
  const char* cls = classOf(kind);
  if (!cls) Rf_errorcall(R_NilValue, "%s", message);
  SEXP ns = PROTECT(R_FindNamespace(Rf_mkString("kpaths")));
  SEXP call = PROTECT(Rf_lang3(Rf_install("native_error"), Rf_mkString(message),
                               Rf_mkString(cls)));
  Rf_eval(call, ns);
  // native_error() always raises; should it return, the error stays one.
  UNPROTECT(2);
  Rf_errorcall(R_NilValue, "%s", message);
}

void failWith(ErrorKind kind, const char* format, ...) {
  char message[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  // va_end comes first because raiseError does not return; text beyond 8191 bytes is cut.
  va_end(args);
  raiseError(kind, message);
}

ErrorKind argumentKind(const char* name) {
  if (!std::strcmp(name, "weights") || !std::strcmp(name, "edgeWeights"))
    return ErrorKind::kBadWeight;
  if (!std::strcmp(name, "state")) return ErrorKind::kBadState;
  return ErrorKind::kBadArgument;
}
