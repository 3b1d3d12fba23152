// The one crossing between C++ and R. A C++ exception never reaches R and
// an R jump never skips a live C++ object: R calls made while C++ objects
// are alive go through unwindProtect, which turns R's jump into the C++
// exception RUnwind; guardedCall releases everything, then raises the R
// error or resumes R's jump.
#ifndef KPATHS_R_INTERFACE_BOUNDARY_H
#define KPATHS_R_INTERFACE_BOUNDARY_H

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "engine/error_kind.h"

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

// Carries a pending R jump (error, interrupt, time limit) through C++ frames.
struct RUnwind {
  SEXP token;
};

// The continuation token that R_UnwindProtect needs: that of the innermost
// guardedCall, which makes its own. A token holds the value of the jump it
// carried (a handler's result, which can hold a whole graph) even after
// R_ContinueUnwind, so none outlives its call; and a call made from R code
// inside another's unwindProtect must not release the token the outer one
// still uses.
SEXP& unwindToken();

// Sets the protection counter and the interrupt hook to their between-calls
// values; called on entry and on every failure.
void resetQueryState();

// The interrupt hook of the engine: R_CheckUserInterrupt, its jump turned
// into RUnwind.
void checkUserInterrupt();

// Raises the R error of kind with message through kpaths:::native_error(),
// which gives it the class of its kind; an error of no kind is a plain R
// error. No C++ object with a destructor may be alive in the callers'
// frames: it is R's jump.
[[noreturn]] void raiseError(ErrorKind kind, const char* message);
// raiseError with a message in printf form.
[[noreturn]] void failWith(ErrorKind kind, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The kind of an error about the argument called name: weights are weights
// and a state is a state, whatever is wrong with them.
ErrorKind argumentKind(const char* name);

namespace boundary_detail {
template <class Fn>
SEXP call(void* data) {
  return (*static_cast<Fn*>(data))();
}
inline void jumpBack(void* jmpbuf, Rboolean jump) {
  if (jump == TRUE) std::longjmp(*static_cast<std::jmp_buf*>(jmpbuf), 1);
}
}  // namespace boundary_detail

// Runs fn, a callable returning SEXP that makes R calls and owns no C++
// object with a destructor. An R jump out of fn becomes RUnwind.
template <class Fn>
SEXP unwindProtect(Fn&& fn) {
  typedef typename std::remove_reference<Fn>::type F;
  SEXP token = unwindToken();
  std::jmp_buf jmpbuf;
  if (setjmp(jmpbuf)) throw RUnwind{token};
  SEXP result = R_UnwindProtect(&boundary_detail::call<F>, &fn, &boundary_detail::jumpBack,
                                &jmpbuf, token);
  SETCAR(token, R_NilValue);
  return result;
}

// Runs body, which may hold C++ objects; any exception becomes an R error
// once body's objects are gone, and a pending R jump is resumed. context says
// what body does, so that running out of memory names what ran out.
template <class Body>
SEXP guardedCall(Body&& body, const char* context = "computing the paths") {
  // Made before body's objects exist: failing to make it is a plain R error.
  SEXP outerToken = unwindToken();
  SEXP ownToken = R_MakeUnwindCont();
  R_PreserveObject(ownToken);
  unwindToken() = ownToken;
  char message[4096];
  ErrorKind kind = ErrorKind::kNone;
  SEXP token = nullptr;
  try {
    SEXP result = body();
    unwindToken() = outerToken;
    R_ReleaseObject(ownToken);
    return result;
  } catch (const RUnwind& jump) {
    token = jump.token;
  } catch (const std::bad_alloc&) {
    std::snprintf(message, sizeof message, "out of memory while %s", context);
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
    kind = kindOf(e);
  } catch (...) {
    std::snprintf(message, sizeof message, "unexpected failure in native code");
  }
  unwindToken() = outerToken;
  // R_ContinueUnwind reads the token before it runs any R code.
  R_ReleaseObject(ownToken);
  resetQueryState();
  if (token) R_ContinueUnwind(token);
  raiseError(kind, message);
}

// The message of e with the names of the nodes it marks, read from
// nodeNames; rethrows e when it marks none (its type then still tells what
// failed). Call it inside a catch block.
std::string namedMessage(const std::exception& e, SEXP nodeNames);

#endif
