# Build pieces the program folders share: addresses, version blocks, platform helpers.

# Included by refetcher/, installer/, app/ and server/ for the variables; targets are made once.

# ---------------------------------------------------------------- server addresses
# A release sets them on the configure line, e.g.
#   -DQUILLET_WEB_BASE_URL=http://www.example.com [-DQUILLET_UPDATE_URL=http://update.example.com/upgrade.jsp]
set(QUILLET_WEB_BASE_URL "http://www.quillet.com.cn" CACHE STRING
    "Base address of the vendor's web server: scheme and host, no trailing slash")
set(QUILLET_UPDATE_URL "" CACHE STRING
    "Built-in update address of refetcher (empty: QUILLET_WEB_BASE_URL + /upgrade.jsp)")

if(NOT QUILLET_WEB_BASE_URL MATCHES "^https?://[^/ \t\"\\\\]+$")
    message(FATAL_ERROR "QUILLET_WEB_BASE_URL must be http:// or https:// and a host, without a "
                        "path, trailing slash, blank, quote or backslash: '${QUILLET_WEB_BASE_URL}'")
endif()
if(QUILLET_UPDATE_URL STREQUAL "")
    set(QUILLET_EFFECTIVE_UPDATE_URL "${QUILLET_WEB_BASE_URL}/upgrade.jsp")
else()
    set(QUILLET_EFFECTIVE_UPDATE_URL "${QUILLET_UPDATE_URL}")
endif()
if(NOT QUILLET_EFFECTIVE_UPDATE_URL MATCHES "^https?://[^/ \t\"\\\\]+/[^ \t\"\\\\?]*$")
    message(FATAL_ERROR "QUILLET_UPDATE_URL must be an http:// or https:// address with a path "
                        "and no query, blank, quote or backslash: '${QUILLET_EFFECTIVE_UPDATE_URL}'")
endif()

# Both addresses as compile definitions for whoever links this (server/, refetcher/).
if(NOT TARGET quillet_server_config)
    add_library(quillet_server_config INTERFACE)
    target_compile_definitions(quillet_server_config INTERFACE
        QUILLET_WEB_BASE_URL="${QUILLET_WEB_BASE_URL}"
        QUILLET_UPDATE_URL="${QUILLET_EFFECTIVE_UPDATE_URL}")
endif()

# ---------------------------------------------------------------- version
# The one version number is the project's; a missing part counts as 0.
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        set(QUILLET_VERSION_${part} 0)
    else()
        set(QUILLET_VERSION_${part} ${PROJECT_VERSION_${part}})
    endif()
endforeach()
set(QUILLET_FILE_VERSION
    "${QUILLET_VERSION_MAJOR}.${QUILLET_VERSION_MINOR}.${QUILLET_VERSION_PATCH}.${QUILLET_VERSION_TWEAK}")
# One step ahead, for the package the update tests serve.
math(EXPR QUILLET_NEXT_TWEAK "${QUILLET_VERSION_TWEAK} + 1")
set(QUILLET_NEXT_VERSION
    "${QUILLET_VERSION_MAJOR}.${QUILLET_VERSION_MINOR}.${QUILLET_VERSION_PATCH}.${QUILLET_NEXT_TWEAK}")

# quillet_version_resource(target file-name description): gives a Windows program or library
# a version block (with a translation table) carrying the project's version, as a resource
# object of its own on the link line; callable from any folder, once per target. The .rc is
# generated/resources/<file-name>.rc.
function(quillet_version_resource target file_name description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(done ${target} QUILLET_VERSION_RESOURCE)
    if(done)
        return()
    endif()
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "SHARED_LIBRARY")
        set(QV_FILETYPE VFT_DLL)
    else()
        set(QV_FILETYPE VFT_APP)
    endif()
    set(QV_MAJOR ${QUILLET_VERSION_MAJOR})
    set(QV_MINOR ${QUILLET_VERSION_MINOR})
    set(QV_PATCH ${QUILLET_VERSION_PATCH})
    set(QV_TWEAK ${QUILLET_VERSION_TWEAK})
    set(QV_TEXT ${QUILLET_FILE_VERSION})
    set(QV_FILENAME ${file_name})
    get_filename_component(QV_INTERNAL ${file_name} NAME_WE)
    set(QV_DESCRIPTION "${description}")
    set(rc ${CMAKE_BINARY_DIR}/generated/resources/${file_name}.rc)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.res.o)
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${rc} @ONLY)
    add_custom_command(
        OUTPUT ${obj}
        COMMAND ${CMAKE_RC_COMPILER} --preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E
                --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -O coff -i ${rc} -o ${obj}
        DEPENDS ${rc}
        VERBATIM)
    add_custom_target(${target}_version_resource DEPENDS ${obj})
    add_dependencies(${target} ${target}_version_resource)
    target_link_libraries(${target} PRIVATE ${obj})
    set_target_properties(${target} PROPERTIES QUILLET_VERSION_RESOURCE ON)
endfunction()

# quillet.exe and skin.dll get theirs from here once all folders are read (their own rules
# need not know about it; a rule that already gave one is left alone).
function(quillet_version_resources_of_programs)
    include(${PROJECT_SOURCE_DIR}/cmake/quillet_programs.cmake)
    if(TARGET quillet)
        quillet_version_resource(quillet quillet.exe "QuilletQQ客服辅助软件")
    endif()
    if(TARGET skin)
        quillet_version_resource(skin skin.dll "Quillet 皮肤库")
    endif()
endfunction()
get_property(QUILLET_VERSION_HOOK GLOBAL PROPERTY QUILLET_VERSION_HOOK)
if(WIN32 AND NOT QUILLET_VERSION_HOOK)
    set_property(GLOBAL PROPERTY QUILLET_VERSION_HOOK ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL quillet_version_resources_of_programs)
endif()

# ---------------------------------------------------------------- Windows helpers and tests
if(WIN32)
    if(NOT TARGET quillet_win_platform)
        add_library(quillet_win_platform STATIC
            ${PROJECT_SOURCE_DIR}/platform/win/version_win.cpp
            ${PROJECT_SOURCE_DIR}/platform/win/process_win.cpp)
        target_link_libraries(quillet_win_platform PUBLIC quillet_core version shell32)
        target_compile_options(quillet_win_platform PRIVATE ${QUILLET_WARNINGS})
    endif()

    # quillet_http_test(name sources...): a GoogleTest program run under Wine between the start
    # and the stop of the local HTTP server (tools/http_test_server.py), which tells it its
    # address through the environment.
    function(quillet_http_test name)
        add_executable(${name} ${ARGN})
        target_link_libraries(${name} PRIVATE quillet_test_support GTest::gtest_main)
        target_compile_options(${name} PRIVATE ${QUILLET_WARNINGS})
        target_compile_definitions(${name} PRIVATE
            QUILLET_TEST_BUILD_DIR="Z:${CMAKE_BINARY_DIR}"
            QUILLET_TEST_FILE_VERSION="${QUILLET_FILE_VERSION}"
            QUILLET_TEST_NEXT_VERSION="${QUILLET_NEXT_VERSION}")
        add_test(NAME ${name}
                 COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/http_test_server.py
                         --timeout 540 -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>
                         --gtest_brief=1)
        # No desktop entries on the host for the Start-menu shortcuts the installer makes.
        set_tests_properties(${name} PROPERTIES TIMEOUT 600
                             ENVIRONMENT "WINEDLLOVERRIDES=winemenubuilder.exe=d")
    endfunction()
endif()
