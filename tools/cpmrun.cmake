# cpmrun: the CP/M test bench for the Z80 core, built as build/cpmrun, and the instruction
# exerciser run through it.
add_executable(cpmrun ${CMAKE_CURRENT_LIST_DIR}/cpmrun.cpp)
target_link_libraries(cpmrun PRIVATE kavrel_lib)
set_target_properties(cpmrun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
