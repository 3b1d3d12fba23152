# The native routines are found by their symbol names through .Call.
NULL
