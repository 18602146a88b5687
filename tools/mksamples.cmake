# Kavrel's own sound samples, synthesised at build time into the working directory for playing
# (play/samples/invaders/) and into the build directory for the tests.
add_executable(mksamples tools/mksamples.cpp)
set(KAVREL_SAMPLE_FILES 0.wav 1.wav 2.wav 3.wav 9.wav)
set(KAVREL_PLAY_SAMPLES ${PROJECT_SOURCE_DIR}/play/samples/invaders)
set(KAVREL_BUILD_SAMPLES ${CMAKE_BINARY_DIR}/samples/invaders)
list(TRANSFORM KAVREL_SAMPLE_FILES PREPEND ${KAVREL_BUILD_SAMPLES}/ OUTPUT_VARIABLE _build_wavs)
add_custom_command(
  OUTPUT ${_build_wavs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVREL_BUILD_SAMPLES} ${KAVREL_PLAY_SAMPLES}
  COMMAND mksamples ${KAVREL_BUILD_SAMPLES}
  COMMAND mksamples ${KAVREL_PLAY_SAMPLES}
  DEPENDS mksamples
  COMMENT "Synthesising sound samples")
add_custom_target(samples ALL DEPENDS ${_build_wavs})
# Installed with the program: share/games/kavrel/samples/invaders/.
install(FILES ${_build_wavs} DESTINATION ${KAVREL_DATA_DIR}/samples/invaders)
