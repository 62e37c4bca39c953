# Helpers shared by every folder's CMakeLists.
#
# game_library(NAME DIR [DEPS ...]) builds a shared library from the .cpp files
# of DIR (not its subfolders). Components register themselves from static
# initialisers; a shared library runs them when it is loaded, so executables link
# these libraries with game_link_whole(), which keeps every one of them needed.

#
# The game's subsystems call one another both ways (the level driver spawns the
# character, the character's enemies report deaths to the level driver), so the
# folders listed in GAMEPLAY_FOLDERS build into one library, "gameplay"; each
# folder name stays usable as a target name (an alias of it).

set(GAMEPLAY_FOLDERS combat campaign ui_kit online menus ads)

function(game_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(name IN_LIST GAMEPLAY_FOLDERS)
    set_property(GLOBAL APPEND PROPERTY GAMEPLAY_SOURCES ${sources})
    set_property(GLOBAL APPEND PROPERTY GAMEPLAY_DEPS ${ARG_DEPS})
    return()
  endif()
  if(NOT sources)
    # A folder without sources yet still makes a real library, so its
    # CMakeLists can add dependencies as usual.
    set(placeholder "${CMAKE_BINARY_DIR}/placeholders/${name}.cpp")
    file(WRITE "${placeholder}" "// ${name} has no sources yet\n")
    set(sources "${placeholder}")
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Builds the "gameplay" library from what the game folders declared.
function(game_gameplay_library)
  get_property(sources GLOBAL PROPERTY GAMEPLAY_SOURCES)
  get_property(deps GLOBAL PROPERTY GAMEPLAY_DEPS)
  if(NOT sources)
    set(sources "${CMAKE_BINARY_DIR}/placeholders/gameplay.cpp")
    file(WRITE "${sources}" "// the game folders have no sources yet\n")
  endif()
  add_library(gameplay SHARED ${sources})
  target_include_directories(gameplay PUBLIC ${CMAKE_SOURCE_DIR})
  if(deps)
    list(REMOVE_DUPLICATES deps)
    list(REMOVE_ITEM deps ${GAMEPLAY_FOLDERS})
  endif()
  target_link_libraries(gameplay PUBLIC core ${deps})
  foreach(folder ${GAMEPLAY_FOLDERS})
    add_library(${folder} ALIAS gameplay)
  endforeach()
endfunction()

# Links libraries and keeps them loaded even when the executable names none of
# their symbols, so that their self-registering components exist.
function(game_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
endfunction()

# One test executable per folder of tests/.
function(game_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  game_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE GAME_ASSETS_DIR="${GAME_ASSETS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
