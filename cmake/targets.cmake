# How the project's targets are made. Warnings are set per target, so that a project that adds
# tindel as a subdirectory keeps its own flags and gets none of these.

function(tindel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# An internal floor of the library: a static library, also named tindel::<floor>, whose headers
# are included as "<floor>/<name>.h" from src/. Its code is position-independent with hidden symbols, so that it
# can go into the shared tindel library (and a Python module) without exporting a name; the
# programs, tests and benchmarks link it directly. Sources follow the name.
function(tindel_floor name)
  add_library(${name} STATIC ${ARGN})
  add_library(tindel::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  tindel_warnings(${name})
endfunction()
