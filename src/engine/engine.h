// Programs written against the list layer's path operations include them by
// this path; the engine's own components have one header each beside it.
#ifndef KPATHS_ENGINE_ENGINE_H
#define KPATHS_ENGINE_ENGINE_H

#include "list_graph/engine.h"
#include "list_graph/kbest.h"

#endif
