# z80bench: speed of the Z80 core on a CP/M program (build/z80bench FILE.COM [MILLIONS]).
add_executable(z80bench ${CMAKE_CURRENT_LIST_DIR}/z80bench.cpp)
target_link_libraries(z80bench PRIVATE cpm_machine)
set_target_properties(z80bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
