// The engine's one output routine, silent in the fuzz targets.
#include "list_graph/engine.h"

void enginePrint(const char*) {}
