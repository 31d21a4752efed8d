# Libraries the workbook import reads files with: zlib and minizip (the .xlsx package) and expat
# (XML); the .xls reader is our own. Natively they are Debian's -dev packages; for Windows tools/deps.sh
# builds them as static libraries from Debian's source packages into the cache.
add_library(quillet_spreadsheet_libs INTERFACE)

if(WIN32)
    set(QUILLET_SPREADSHEET_DIR "" CACHE PATH
        "Prefix of the Windows spreadsheet libraries (tools/deps.sh builds them and prints it)")
    set(_quillet_sheet_dir "${QUILLET_SPREADSHEET_DIR}")
    if(_quillet_sheet_dir STREQUAL "")
        # deps.sh also keeps a stable link to the current build in the cache.
        if(DEFINED ENV{QUILLET_CACHE})
            set(_quillet_sheet_dir "$ENV{QUILLET_CACHE}/spreadsheet-libs-mingw64")
        else()
            set(_quillet_sheet_dir "$ENV{HOME}/.cache/quillet/spreadsheet-libs-mingw64")
        endif()
    endif()
    set(_quillet_sheet_libs minizip expat z)
    foreach(_lib IN LISTS _quillet_sheet_libs)
        if(NOT EXISTS "${_quillet_sheet_dir}/lib/lib${_lib}.a")
            message(FATAL_ERROR
                "lib${_lib}.a is not in '${_quillet_sheet_dir}/lib': run tools/deps.sh and pass "
                "the QUILLET_SPREADSHEET_DIR it prints")
        endif()
        target_link_libraries(quillet_spreadsheet_libs INTERFACE "${_quillet_sheet_dir}/lib/lib${_lib}.a")
    endforeach()
    target_include_directories(quillet_spreadsheet_libs SYSTEM INTERFACE
                               "${_quillet_sheet_dir}/include" "${_quillet_sheet_dir}/include/minizip")
    # Static expat: no dllimport in its declarations.
    target_compile_definitions(quillet_spreadsheet_libs INTERFACE XML_STATIC)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QUILLET_SHEET_PC REQUIRED IMPORTED_TARGET minizip expat zlib)
    target_link_libraries(quillet_spreadsheet_libs INTERFACE PkgConfig::QUILLET_SHEET_PC)
endif()
