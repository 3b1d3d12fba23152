#include "print_capture.h"

#include "engine/engine.h"

std::string capturedOutput;

void enginePrint(const char* text) { capturedOutput += text; }
