# framestep: speed of the frame-step library on a board test program (bench/framestep.sh).
add_executable(framestep ${CMAKE_CURRENT_LIST_DIR}/framestep.cpp)
target_link_libraries(framestep PRIVATE kavrel_lib)
set_target_properties(framestep PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
