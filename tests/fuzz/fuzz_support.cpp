// The engine's one output routine, silent in the fuzz targets.
#include "engine/engine.h"

void enginePrint(const char*) {}
