/*
 * Implements enginePrint so that successive engine messages accumulate in one global string.
 */
#include "print_capture.h"

#include "list_graph/engine.h"

std::string capturedOutput;

void enginePrint(const char* text) { capturedOutput += text; }
