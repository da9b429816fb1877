# What the gui module takes from the program, read from the built module:
#   cmake -DNM=nm -DMODULE=lvrd_install_gui.so -DRUNTIME="libstdc++.a;libgcc_eh.a;libgcc.a"
#         -DEXPORTS=out.list -DPULL=out.ld -P module_imports.cmake
# EXPORTS is a dynamic list of every symbol the module leaves undefined: the
# program exports those it defines and nothing else. PULL is a linker script
# naming those the static C++ runtime defines, so that the program links them
# in even where it has no use of its own for them: the module then shares the
# program's one copy of the runtime instead of loading libstdc++.so.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "module_imports: ${NM} cannot read ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${undefined}")
set(imports)
foreach(line IN LISTS lines)
  # "name U" or "name w"; a name bound to a versioned library stays with it.
  string(REGEX MATCH "^[^ ]+" name "${line}")
  if(name MATCHES "@")
    continue()
  endif()
  list(APPEND imports ${name})
endforeach()

set(runtime_defined "\n")
foreach(archive IN LISTS RUNTIME)
  execute_process(COMMAND ${NM} --defined-only --format=posix ${archive}
                  OUTPUT_VARIABLE defined ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "module_imports: ${NM} cannot read ${archive}")
  endif()
  string(REGEX MATCHALL "\n[^ :\n]+ [TWVRDBuiv] " found "\n${defined}")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "^\n([^ ]+) .*" "\\1" entry "${entry}")
    string(APPEND runtime_defined "${entry}\n")
  endforeach()
endforeach()

set(list_text "{\n")
set(pull)
foreach(name IN LISTS imports)
  string(APPEND list_text "  ${name};\n")
  string(FIND "${runtime_defined}" "\n${name}\n" at)
  if(at GREATER_EQUAL 0)
    list(APPEND pull ${name})
  endif()
endforeach()
string(APPEND list_text "};\n")
list(JOIN pull " " pull_text)
file(WRITE ${EXPORTS}.new "${list_text}")
file(WRITE ${PULL}.new "EXTERN(${pull_text})\n")
# Rewritten only when changed, so that the program relinks only then.
file(COPY_FILE ${EXPORTS}.new ${EXPORTS} ONLY_IF_DIFFERENT)
file(COPY_FILE ${PULL}.new ${PULL} ONLY_IF_DIFFERENT)
file(REMOVE ${EXPORTS}.new ${PULL}.new)
