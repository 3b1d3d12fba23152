// Registers the .Call entry points with their arity, so that R refuses a
// call with the wrong number of arguments instead of jumping into the
// routine with missing ones. They stay exported symbols, and .Call by their
// names keeps working; only unregistered names are no longer looked up.
#include <R_ext/Rdynload.h>

#include "r_interface/path_views.h"
#include "r_interface/r_interface.h"
#include "r_interface/state_views.h"

namespace {

const R_CallMethodDef callMethods[] = {
    {"bozghale", reinterpret_cast<DL_FUNC>(&bozghale), 9},
    {"kpaths_graph_new", reinterpret_cast<DL_FUNC>(&kpaths_graph_new), 6},
    {"kpaths_graph_release", reinterpret_cast<DL_FUNC>(&kpaths_graph_release), 1},
    {"kpaths_graph_alive", reinterpret_cast<DL_FUNC>(&kpaths_graph_alive), 1},
    {"kpaths_graph_matches", reinterpret_cast<DL_FUNC>(&kpaths_graph_matches), 6},
    {"kpaths_graph_query", reinterpret_cast<DL_FUNC>(&kpaths_graph_query), 14},
    {"kpaths_iterator_new", reinterpret_cast<DL_FUNC>(&kpaths_iterator_new), 10},
    {"kpaths_iterator_next", reinterpret_cast<DL_FUNC>(&kpaths_iterator_next), 4},
    {"kpaths_iterator_state", reinterpret_cast<DL_FUNC>(&kpaths_iterator_state), 1},
    {"kpaths_iterator_drop", reinterpret_cast<DL_FUNC>(&kpaths_iterator_drop), 4},
    {"kpaths_number_ids", reinterpret_cast<DL_FUNC>(&kpaths_number_ids), 3},
    {"kpaths_name_index", reinterpret_cast<DL_FUNC>(&kpaths_name_index), 1},
    {"kpaths_name_find", reinterpret_cast<DL_FUNC>(&kpaths_name_find), 3},
    {"kpaths_state_graph", reinterpret_cast<DL_FUNC>(&kpaths_state_graph), 4},
    {"kpaths_digit_strings", reinterpret_cast<DL_FUNC>(&kpaths_digit_strings), 3},
    {nullptr, nullptr, 0}};

}  // namespace

extern "C" void R_init_kpaths(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, callMethods, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  registerPathViews(dll);
  registerStateViews(dll);
}
