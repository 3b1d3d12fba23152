// Views of the states of a state graph that make each state's text only
// when R reads it (state_views.cpp).
#ifndef KPATHS_R_INTERFACE_STATE_VIEWS_H
#define KPATHS_R_INTERFACE_STATE_VIEWS_H

#include <memory>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "state_graph/subset_graph.h"

// Registers the view class; called once when the library is loaded.
void registerStateViews(DllInfo* dll);

// The columns from and to of the arcs of graph, as views (a list of two),
// which take the graph over. R errors only (no C++ exception): call it
// where R's errors are caught.
SEXP stateArcViews(std::unique_ptr<SubsetStateGraph>& graph);

// When ends1 and ends2 are the from and to views of one state graph, as
// state_graph() made them: the list of the node names (a view, nodes in
// order of first appearance among ends1, then ends2) and of the 1-based
// node of every arc end. NULL otherwise.
SEXP numberStateEnds(SEXP ends1, SEXP ends2);

// Whether node names are a view of states that numberStateEnds made.
bool isStateNodes(SEXP nodeNames);

// The 1-based positions of the states named x among such node names (NA
// for a name that is none), or NULL when nodeNames are no such view.
SEXP findStates(SEXP nodeNames, SEXP x);

#endif
