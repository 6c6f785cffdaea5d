# quorella_library(name [DEPS targets...])
# Builds every .cpp of the calling folder into the static library `name`.
# The project root is the include root, so headers are included as "util/wide_text.h".
function(quorella_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quorella_test(name [LIBS targets...] [ENV vars...])
# Called from tests/<name>/CMakeLists.txt: every .cpp of that folder becomes the test executable test_<name>.
function(quorella_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # Qt's offscreen screen (800 x 800) is smaller than the main window's design size, which would
  # make every form shrink to it: the tests' offscreen desktop holds the form at factor 1.5 (the
  # app_form_fit tests try smaller screens under Xvfb).
  list(TRANSFORM ARG_ENV REPLACE "^QT_QPA_PLATFORM=offscreen$"
       "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/support/offscreen_screen.json")
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "${ARG_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
