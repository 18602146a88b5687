# framefloor: what a real-speed frame costs the thread that runs it, with frames back to back
# and no window (build/framefloor GAME [-board] SCALE draw|nodraw [FRAMES], from a directory
# holding the game's roms/).
add_executable(framefloor ${CMAKE_CURRENT_LIST_DIR}/framefloor.cpp)
target_link_libraries(framefloor PRIVATE kavrel_lib)
set_target_properties(framefloor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
