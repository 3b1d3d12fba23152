// Programs written against the list graph include it by this path.
#ifndef KPATHS_GRAPH_GRAPH_H
#define KPATHS_GRAPH_GRAPH_H

#include "list_graph/graph.h"

#endif
