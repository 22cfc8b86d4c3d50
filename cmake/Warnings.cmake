# SPDX-License-Identifier: MIT
# Warnings for the project's own targets, on an interface target that each of
# them links rather than on everything the build compiles. VESSA_WERROR turns
# them into errors, as the test command's builds do.
option(VESSA_WERROR "Treat warnings as errors" OFF)

add_library(vessa_warnings INTERFACE)
target_compile_options(vessa_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<BOOL:${VESSA_WERROR}>:-Werror>)

# Links the warnings into every program and library defined in `dir` and the
# folders below it; called once, after all of them are defined.
function(vessa_link_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE vessa_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    vessa_link_warnings(${folder})
  endforeach()
endfunction()
