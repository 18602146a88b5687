# cpmrun: the CP/M test bench for the Z80 core, built as build/cpmrun, and the instruction
# exerciser run through it.
add_library(cpm_machine STATIC ${CMAKE_CURRENT_LIST_DIR}/cpm_machine.cpp)
target_link_libraries(cpm_machine PUBLIC kavrel_lib)
target_include_directories(cpm_machine PUBLIC ${CMAKE_CURRENT_LIST_DIR})
add_executable(cpmrun ${CMAKE_CURRENT_LIST_DIR}/cpmrun.cpp)
target_link_libraries(cpmrun PRIVATE cpm_machine)
set_target_properties(cpmrun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The exerciser runs about 5.8 billion instructions: part of the normal (Release) test run,
# not of the sanitizer builds. It is third-party data kept outside the project; the test is
# skipped when it is absent.
if(KAVREL_TESTS AND NOT KAVREL_SANITIZE)
  add_executable(zexdoc_check ${PROJECT_SOURCE_DIR}/tests/zexdoc/zexdoc_check.cpp)
  add_test(NAME zexdoc
           COMMAND zexdoc_check $<TARGET_FILE:cpmrun> ${PROJECT_SOURCE_DIR}/../shared/testdata/zexdoc.com)
  set_tests_properties(zexdoc PROPERTIES LABELS zexdoc TIMEOUT 1200 SKIP_RETURN_CODE 77)
endif()
