// The engine's one output routine, for programs without R.
#include <cstdio>

void enginePrint(const char* text) { std::fputs(text, stdout); }
