# The core library, the R-free sources of the package, as one static library
# for the C++ tests, the fuzz targets and the benchmarks. The source lists
# are those of src/Makevars ("OBJECTS.<folder> = a.o b.o \"), so that every
# build compiles the same files as the package. KPATHS_SRC is src/.
set(KPATHS_CORE_FOLDERS engine query list_graph state_graph)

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

# kpaths_core(<target> [extra sources...]): the core as a static library
# <target>, with the extra sources (the build's own enginePrint, say).
# Compile options set before the call (sanitizers) apply to it.
function(kpaths_core target)
  set(sources "")
  foreach(folder ${KPATHS_CORE_FOLDERS})
    kpaths_sources(${folder} folder_sources)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources} ${ARGN})
  target_include_directories(${target} PUBLIC ${KPATHS_SRC})
  find_package(Threads REQUIRED)
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()
