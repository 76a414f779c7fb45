# Sources are picked up by folder so that subsystems can grow without touching this file.
# Widget code lives in src/ui/ and in any views/ folder; everything else is core.
function(quelto_collect_sources core_var ui_var)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
    list(REMOVE_ITEM all ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
    set(core "")
    set(ui "")
    foreach(f IN LISTS all)
        if(f MATCHES "/src/ui/" OR f MATCHES "/views/")
            list(APPEND ui ${f})
        else()
            list(APPEND core ${f})
        endif()
    endforeach()
    set(${core_var} ${core} PARENT_SCOPE)
    set(${ui_var} ${ui} PARENT_SCOPE)
endfunction()
