# Warnings that only an optimised build shows, which the build that fails on a warning misses.
#
# That build (the asan preset: make test, CI) compiles without optimisation and with the
# sanitizers. GCC's flow analysis (-Wuninitialized on memory, -Wmaybe-uninitialized,
# -Warray-bounds, -Wstringop-overflow, -Wdangling-pointer, -Wuse-after-free) runs only when it
# optimises, and code kept for builds without the sanitizers (#if !defined(__SANITIZE_ADDRESS__))
# is not compiled there at all: a Release build warned where the checked build was silent.
#
# The target quelto_optimised_warnings compiles, optimised as a Release build is (-O2, NDEBUG,
# QT_NO_DEBUG), without the sanitizers and failing on a warning:
#   quelto_core_optimised, quelto_ui_optimised   every source file of the app's two libraries,
#                                                batched as the libraries are
#   quelto_tests_optimised                       the test files that hold code for builds
#                                                without the sanitizers (they name that macro)
# It compiles only: no debug information, nothing linked. make test builds it after the
# sanitizer build; a plain build leaves it out, so that an edit is not compiled twice. Measured
# on GCC 12 from nothing: an optimised build of every target (tests, benchmarks and tools)
# takes about 51 CPU minutes, some 25 minutes more for a CI run on two cores; this check takes
# about 11 CPU minutes, under 7 minutes on two jobs of a busy machine. The benchmarks are
# compiled optimised by make bench; the other test files are compiled whole by the sanitizer
# build.

# quelto_optimised_check(name SOURCES ... LIBRARIES ...): an object library of `SOURCES`,
# compiled as described above with the usage requirements of `LIBRARIES`.
function(quelto_optimised_check name)
    cmake_parse_arguments(CHECK "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${CHECK_SOURCES})
    # Qt's generated code is Qt's; no file of ours includes a .moc file.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE quelto_common ${CHECK_LIBRARIES})
    target_include_directories(${name} SYSTEM PRIVATE ${FFMPEG_INCLUDE_DIRS})
    # After the build type's own flags on the command line, so these win over -O0 and -g1.
    target_compile_options(${name} PRIVATE ${FFMPEG_CFLAGS_OTHER} -O2 -g0 -Werror)
    target_compile_definitions(${name} PRIVATE NDEBUG QT_NO_DEBUG)
    quelto_unity(${name})
    add_dependencies(quelto_optimised_warnings ${name})
endfunction()

add_custom_target(quelto_optimised_warnings)
quelto_optimised_check(quelto_core_optimised SOURCES ${QUELTO_CORE_SOURCES}
                       LIBRARIES ${QUELTO_CORE_LIBRARIES})
quelto_optimised_check(quelto_ui_optimised SOURCES ${QUELTO_UI_SOURCES}
                       LIBRARIES ${QUELTO_CORE_LIBRARIES} ${QUELTO_UI_LIBRARIES} PkgConfig::XCB)

if(QUELTO_BUILD_TESTS)
    find_package(GTest REQUIRED)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp)
    set(unsanitised_tests "")
    foreach(f IN LISTS test_sources)
        file(STRINGS ${f} mentions REGEX "__SANITIZE_ADDRESS__" LIMIT_COUNT 1)
        if(mentions)
            list(APPEND unsanitised_tests ${f})
        endif()
    endforeach()
    if(unsanitised_tests)
        quelto_optimised_check(quelto_tests_optimised SOURCES ${unsanitised_tests}
                               LIBRARIES ${QUELTO_CORE_LIBRARIES} ${QUELTO_UI_LIBRARIES}
                                         GTest::gtest GTest::gmock Qt6::Test)
        target_include_directories(quelto_tests_optimised PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    endif()
endif()
