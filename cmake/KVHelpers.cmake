# Adds every source of the calling folder to TARGET.
function(kv_glob_sources target)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(${target} PRIVATE ${_srcs})
endfunction()

# The leak suppressions of tests/lsan.supp are compiled into every test, so they hold however
# the test is started (ctest's property lists cannot carry a second variable through discovery).
if(KV_SANITIZE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/lsan.supp _supp REGEX "^[^#]")
  list(JOIN _supp "\\n" _supp_text)
  file(WRITE ${CMAKE_BINARY_DIR}/kv_lsan_suppressions.cpp
       "extern \"C\" const char* __lsan_default_suppressions() { return \"${_supp_text}\\n\"; }\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
endif()

# One GoogleTest executable per test folder: kv_add_test_folder(NAME [APP] LIBS lib... [LABELS l...])
# APP adds the shared QApplication and private profile of tests/support (the program's GUI tests).
function(kv_add_test_folder name)
  cmake_parse_arguments(T "APP" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${name} ${_srcs})
  if(KV_SANITIZE)
    target_sources(test_${name} PRIVATE ${CMAKE_BINARY_DIR}/kv_lsan_suppressions.cpp)
  endif()
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_APP)
    target_link_libraries(test_${name} PRIVATE kvtest_app)
  endif()
  # Shared support is included as "tests/support/NAME.h"; the folder is searched too, so a
  # test written before the support moved there still finds it.
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(test_${name} PRIVATE
    KV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    KV_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
