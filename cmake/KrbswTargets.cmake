# Helpers shared by the folders' CMakeLists.

# krbsw_core_library(<name> [SOURCES files...] [LINKS targets...])
# A plain (Qt-free) static library made of the folder's top-level .cpp files.
function(krbsw_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# krbsw_ui_library(<name> [LINKS targets...])
# The Qt Widgets part of a folder, made of the .cpp files of its ui/ subfolder.
function(krbsw_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ui)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} Qt6::Widgets)
endfunction()

# krbsw_build_tree_rpath(<target>): a program outside the program folder finds the project's shared
# libraries where the build put them.
function(krbsw_build_tree_rpath target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH OFF BUILD_RPATH "$ORIGIN")
endfunction()

# krbsw_test(<name> SOURCES files... [LINKS targets...] [LABELS labels...] [TIMEOUT seconds])
# One GoogleTest executable; each test case becomes one CTest test carrying the labels.
# The shared test main gives every test executable a private program folder and registry.
function(krbsw_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  krbsw_build_tree_rpath(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} krbsw_test_support)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # ThreadSanitizer slows the programs down several times.
  if(KRBSW_TSAN)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  # Every test also carries the name of its folder (communication, application, ...) as a label, and
  # the folder's target "<folder>_test_programs" builds its test programs.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  list(APPEND ARG_LABELS ${folder})
  if(NOT TARGET ${folder}_test_programs)
    add_custom_target(${folder}_test_programs)
  endif()
  add_dependencies(${folder}_test_programs ${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  # The discovered tests get their labels and time-out from a file CTest reads after the discovery's
  # own (the discovery's PROPERTIES would take a list of labels apart).
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\" TIMEOUT ${ARG_TIMEOUT})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# krbsw_benchmark(<name> SOURCES files... [LINKS targets...])
function(krbsw_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  krbsw_build_tree_rpath(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
