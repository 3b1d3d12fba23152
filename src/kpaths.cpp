// The native code lives in one folder per subsystem: graph/, engine/,
// state_graph/ and r_interface/ (see Makevars). R's package checks look for
// a source file at the top of src/, so this one stands here; it holds no code
// and is not compiled.
