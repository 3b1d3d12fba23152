// In the tests, engine output is captured instead of reaching a console.
#ifndef KPATHS_TESTS_PRINT_CAPTURE_H
#define KPATHS_TESTS_PRINT_CAPTURE_H

#include <string>

extern std::string capturedOutput;

#endif
