# The C++ tests and the benchmarks build the same files as the package:
# kpaths_sources(<folder> <var>) reads the "OBJECTS.<folder> = a.o b.o \"
# list of src/Makevars into <var> as source paths. KPATHS_SRC is src/.
function(kpaths_sources folder out)
  file(READ "${KPATHS_SRC}/Makevars" makevars)
  string(REGEX REPLACE "\\\\\n" " " makevars "${makevars}")
  string(REGEX MATCH "OBJECTS\\.${folder} *=[^\n]*" line "${makevars}")
  string(REGEX REPLACE "OBJECTS\\.${folder} *=" "" line "${line}")
  string(REGEX MATCHALL "[^ \t]+\\.o" objects "${line}")
  set(sources "")
  foreach(o ${objects})
    string(REGEX REPLACE "\\.o$" ".cpp" s "${o}")
    list(APPEND sources "${KPATHS_SRC}/${s}")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
