// The kinds of failure that a caller tells apart without reading the
// message. Each floor throws its errors with their kind; the R boundary
// maps a kind to its condition class, in one place (r_interface/boundary.h).
#ifndef KPATHS_ENGINE_ERROR_KIND_H
#define KPATHS_ENGINE_ERROR_KIND_H

#include <stdexcept>
#include <string>

enum class ErrorKind {
  kNone,           // not one of ours: the boundary calls it a native error
  kBadArgument,    // an argument of the wrong type, length or value
  kBadWeight,      // weights that are missing, negative where they may not be, or unusable
  kNegativeCycle,  // a cycle of negative total weight on the way
  kInfinitePaths,  // infinitely many paths within the bound
  kBadState,       // a digit string that is no state of its base
  kTooLarge,       // a request beyond what can be built, counted or held
};

// The kind an error carries; mixed into an exception type beside its
// standard base, so that code catching the standard type still does.
struct KindOfError {
  ErrorKind kind;
};

// An error of a kind, thrown as its standard type Base.
template <class Base>
struct KindedError : Base, KindOfError {
  KindedError(ErrorKind k, const std::string& message) : Base(message), KindOfError{k} {}
};

typedef KindedError<std::invalid_argument> InvalidArgument;

// The kind of e: kNone when it carries none.
inline ErrorKind kindOf(const std::exception& e) {
  const KindOfError* k = dynamic_cast<const KindOfError*>(&e);
  return k ? k->kind : ErrorKind::kNone;
}

#endif
