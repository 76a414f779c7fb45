# Unity builds: each target compiles its sources in batches of a few files glued into one
# translation unit, so the Qt, standard-library and GoogleTest headers are parsed, and their
# templates instantiated, once per batch instead of once per file. A clean build (a CI run)
# spends most of its CPU time there. Editing one file recompiles its whole batch, so turn this
# off for day-to-day work if that hurts:  cmake --preset asan -DQUELTO_UNITY_BUILD=OFF
option(QUELTO_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(QUELTO_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity batch")
# A test program's batches are larger: its files are small and each batch parses the Qt,
# GoogleTest and GoogleMock headers and instantiates their templates once. Two batches of 12
# test files compiled as one take a fifth less CPU time than apart (sanitizer build, GCC 12).
set(QUELTO_UNITY_TEST_BATCH_SIZE 24 CACHE STRING "Source files per unity batch of a test program")

# Files kept out of the regular batches. scripts/unity-collisions.py lists the names that two
# files of one target define in the same namespace (run it after adding files); each file below
# clashes with another file of its target through
#   a using-directive at namespace scope, which would reach the files after it,
#   a namespace alias whose name a header of another file declares as a namespace,
#   a helper, constant or alias of the same name and another meaning (a compile error), or
#   an overload of the same name (it could change silently which one a later file calls).
# Each entry is the file, a colon and the names it clashes through. The files kept out are
# batched among themselves, never two that share a name in one batch; a file marked `using`
# is compiled on its own. Compiled alone, each would parse the Qt and GoogleTest headers once
# more, which in a clean build costs more than its own code.
set(QUELTO_UNITY_EXCLUDED
    # quelto_core, quelto_ui
    src/analysis/tempo_key_analyzer.cpp:using           # using namespace tempo_key
    src/analysis/tempo_key_service.cpp:toError          # overload
    src/analysis/waveform_service.cpp:kServiceName
    src/app/shell_models.cpp:done
    src/app/views/settings_screen.cpp:using             # using namespace settings::views
    src/import/track_importer.cpp:firstOf               # overload
    src/labels/views/new_label_sheet.cpp:sectionHeader  # overload
    src/labels/views/labels_tab.cpp:texts               # alias; label_view_texts.h declares namespace texts
    src/library/track_sort.cpp:kColumns
    src/library/views/list_parts.cpp:kSpacing
    src/library/views/library_table_pane.cpp:kSpacing
    src/platform/bounded_process.cpp:kReadBlock
    src/stats/stats_accumulator.cpp:trimmedKey
    src/storage/row_writers.cpp:tableColumns            # overload
    src/ui/star_rating.cpp:kSpacing
    src/ui/tag_chip.cpp:kPadV,kSpacing,labelFont
    src/ui/track_artwork_thumbnail.cpp:kCornerRadius
    # quelto_core_tests
    tests/analysis/loudness_service_test.cpp:kNaN
    tests/analysis/sound_analysis_service_test.cpp:Code
    tests/analysis/tempo_key_detector_test.cpp:using    # using namespace tempo_key
    tests/analysis/track_analysis_test.cpp:Code
    tests/analysis/waveform_service_test.cpp:Code
    tests/app/crash_scrubber_test.cpp:PrintTo           # overload
    tests/import/bookmark_resolver_test.cpp:kCategory,Kind
    tests/import/media_tags_test.cpp:text               # overload
    tests/import/metadata_reader_test.cpp:text          # overload
    tests/inspector/frequency_profile_test.cpp:q
    tests/inspector/label_matches_test.cpp:q
    tests/inspector/track_form_test.cpp:q
    tests/inspector/track_inspector_model_test.cpp:q
    tests/labels/label_editing_test.cpp:track           # overload
    tests/labels/label_rows_test.cpp:label,track        # overloads
    tests/library/analysis_failure_test.cpp:Kind
    tests/library/batch_metadata_test.cpp:kOld
    tests/library/library_filter_persistence_test.cpp:set,text
    tests/library/library_filter_state_test.cpp:set,text
    tests/library/library_table_model_test.cpp:track    # overload
    tests/library/library_table_state_test.cpp:track    # overload
    tests/library/track_edits_test.cpp:kOld
    tests/library/track_filter_test.cpp:ids,Ids,set,track # overload of track
    tests/library/track_list_test.cpp:track             # overload
    tests/library/track_sort_test.cpp:ids,Ids,texts,titled,track
    tests/platform/bounded_async_work_test.cpp:kCategory
    tests/platform/bounded_process_test.cpp:kCategory
    tests/playback/playback_pipeline_test.cpp:kRate
    tests/playback/real_audio_playback_test.cpp:rmsDb   # overload
    tests/settings/maintenance_kill_test.cpp:hashOf,kHeldMarker,kNow
    tests/settings/session_log_export_test.cpp:kNow
    tests/values/musical_keys_test.cpp:text             # overload
    # quelto_ui_tests
    tests/app/views/main_window_test.cpp:FixedColors
    tests/app/views/lists_wiring_test.cpp:DarkColors,kWaitMs
    tests/app/views/tracker_wiring_test.cpp:DarkColors,kWaitMs
    tests/labels/views/label_inspector_test.cpp:saveShot,waitFor
    tests/labels/views/labels_tab_test.cpp:saveShot
    tests/labels/views/new_label_sheet_test.cpp:saveShot,waitFor
    tests/mytracks/views/my_tracks_row_menu_test.cpp:submenu
    tests/app/views/views_follow_changes_test.cpp:FixedColors,kWaitMs
)

# quelto_unity(target [BATCH_SIZE n]): batch the target's sources unless unity builds are off,
# n files a batch (QUELTO_UNITY_BATCH_SIZE unless given).
function(quelto_unity target)
    if(NOT QUELTO_UNITY_BUILD)
        return()
    endif()
    cmake_parse_arguments(UNITY "" "BATCH_SIZE" "" ${ARGN})
    if(NOT UNITY_BATCH_SIZE)
        set(UNITY_BATCH_SIZE ${QUELTO_UNITY_BATCH_SIZE})
    endif()
    # GROUP mode: the batches are the UNITY_GROUP values given below, not CMake's own.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # GCC warns about a class whose member's type is in an anonymous namespace unless both are
    # in the main file, which a batched .cpp no longer is; that warning is for headers.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(entry IN LISTS QUELTO_UNITY_EXCLUDED)
        string(REPLACE ":" ";" entry "${entry}")
        list(GET entry 0 path)
        list(GET entry 1 names)
        string(MAKE_C_IDENTIFIER "${path}" key)
        set(clashes_${key} "${names}")
    endforeach()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(batched 0)
    set(apart_batches 0)
    foreach(f IN LISTS sources)
        if(NOT f MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(f "${f}" ABSOLUTE BASE_DIR "${dir}")
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${f}")
        string(MAKE_C_IDENTIFIER "${path}" key)
        if(NOT DEFINED clashes_${key})
            math(EXPR batch "${batched} / ${UNITY_BATCH_SIZE}")
            math(EXPR batched "${batched} + 1")
            set(group ${batch})
        elseif(clashes_${key} STREQUAL "using")
            continue()
        else()
            # The first batch of kept-out files with room and none of this file's names.
            string(REPLACE "," ";" names "${clashes_${key}}")
            set(group "")
            set(batch 0)
            while(group STREQUAL "" AND batch LESS apart_batches)
                list(LENGTH apart_${batch}_files count)
                set(free TRUE)
                foreach(name IN LISTS names)
                    if(name IN_LIST apart_${batch}_names)
                        set(free FALSE)
                    endif()
                endforeach()
                if(free AND count LESS UNITY_BATCH_SIZE)
                    set(group apart_${batch})
                else()
                    math(EXPR batch "${batch} + 1")
                endif()
            endwhile()
            if(group STREQUAL "")
                set(group apart_${batch})
                math(EXPR apart_batches "${batch} + 1")
            endif()
            list(APPEND ${group}_files "${path}")
            list(APPEND ${group}_names ${names})
        endif()
        set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endforeach()
endfunction()
