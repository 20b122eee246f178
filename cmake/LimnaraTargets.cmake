# Each source folder is one static library built from every .cpp directly in it (subfolders
# are libraries of their own), so adding a file to a folder needs no change here.
function(limnara_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${LIMNARA_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${LIMNARA_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program per tests/ folder, every .cpp in it; each GoogleTest case becomes a ctest test.
# QT_MAIN: the windows' tests share one main that creates the application object.
function(limnara_test_folder folder)
  cmake_parse_arguments(ARG "QT_MAIN" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "test_${folder}")
  if(ARG_QT_MAIN)
    list(APPEND sources ${LIMNARA_SOURCE_DIR}/tests/support/qt_test_main.cpp
      ${LIMNARA_SOURCE_DIR}/tests/support/private_desktop.cpp)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest)
  if(NOT ARG_QT_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${target} PRIVATE ${LIMNARA_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    LIMNARA_PHOTOS_DIR="${LIMNARA_PHOTOS_DIR}"
    LIMNARA_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp/${target}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
