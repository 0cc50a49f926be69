# Small helpers so that every module folder needs only a few lines of CMake.

# Adds every direct subfolder of DIR that has a CMakeLists.txt (and DIR itself when it has one).
function(dulo_add_tree dir)
  set(full ${PROJECT_SOURCE_DIR}/${dir})
  if(NOT EXISTS ${full})
    return()
  endif()
  if(EXISTS ${full}/CMakeLists.txt)
    add_subdirectory(${full})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${full}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${child})
      dulo_add_tree(${rel})
    endif()
  endforeach()
endfunction()

# dulo_library(<target> [DEPS <libs>...] [RESOURCES <files>...])
# A static library of every .cpp/.h in the current folder. Includes are written from the
# project root: #include "runtime/db/transaction.h".
function(dulo_library name)
  cmake_parse_arguments(A "" "" "DEPS;RESOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_RESOURCES)
    qt_add_resources(${name} ${name}_res PREFIX "/" FILES ${A_RESOURCES})
  endif()
endfunction()

# dulo_test(<target> [DEPS <libs>...])
# One GoogleTest program of every .cpp in the current folder, run headless through CTest.
function(dulo_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} dulo_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE DULO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY DULO_TESTS ${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
endfunction()
