option(DOSSARO_STATIC_LIBS "Build the folder libraries as static libraries" OFF)
if(DOSSARO_STATIC_LIBS)
  set(DOSSARO_LIBRARY_KIND STATIC)
else()
  set(DOSSARO_LIBRARY_KIND SHARED)
endif()
# Warnings are errors in the project's own code (not in generated moc files).
set(DOSSARO_WARNINGS -Wall -Wextra -Werror)

# Our own libraries named as dependencies join only once their folder exists, so that a folder
# can name the layers it will use before they are written.
function(dossaro_existing out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^dossaro_" AND NOT TARGET ${dep})
      continue()
    endif()
    list(APPEND result ${dep})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One executable per bench source file, built by the normal build.
function(dossaro_benches)
  if(DOSSARO_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(${A_NAME}_${stem} ${source})
    target_compile_options(${A_NAME}_${stem} PRIVATE ${DOSSARO_WARNINGS})
    dossaro_existing(deps ${A_DEPS})
    target_link_libraries(${A_NAME}_${stem} PRIVATE ${deps})
  endforeach()
endfunction()

# One library per folder: every .cpp/.h in the folder, found again whenever files are added.
# Shared by default, so that a change in one folder relinks that library and not every test
# program; DOSSARO_STATIC_LIBS=ON builds them static.
# DEPS: what the folder's headers include (its users get them too); PRIVATE_DEPS: what only its
# sources include. A shared library must name everything it calls: it is linked with
# --no-undefined, so a missing name fails the link of that library.
# dossaro_library(NAME name [DEPS target...] [PRIVATE_DEPS target...])
function(dossaro_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${A_NAME} ${DOSSARO_LIBRARY_KIND} ${sources})
  target_compile_options(${A_NAME} PRIVATE ${DOSSARO_WARNINGS})
  # Calls inside a shared folder library go straight to their function (and may be inlined)
  # instead of through the symbol table: nothing replaces our functions at run time.
  if(DOSSARO_LIBRARY_KIND STREQUAL "SHARED" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${A_NAME} PRIVATE -fno-semantic-interposition)
  endif()
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(DOSSARO_LIBRARY_KIND STREQUAL "SHARED" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  dossaro_existing(deps ${A_DEPS})
  dossaro_existing(private_deps ${A_PRIVATE_DEPS})
  target_link_libraries(${A_NAME} PUBLIC ${deps} PRIVATE ${private_deps})
endfunction()

# One test program per test source file (so that a file being written breaks only its own
# program), named <prefix>_<file>, run by CTest case by case, offscreen. The sanitized build
# makes only those of DOSSARO_SANITIZED_TESTS.
# dossaro_tests(NAME prefix [DEPS target...])
function(dossaro_tests)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  include(GoogleTest)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    set(target ${A_NAME}_${stem})
    if(DOSSARO_SANITIZE AND NOT target IN_LIST DOSSARO_SANITIZED_TESTS)
      continue()
    endif()
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE ${DOSSARO_WARNINGS})
    dossaro_existing(deps ${A_DEPS})
    target_link_libraries(${target} PRIVATE dossaro_test_support ${deps})
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()
