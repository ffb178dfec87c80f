# A layer is a static library of the sources listed in its folder's CMakeLists.txt. It sees the source tree
# through a directory of its own that holds only its folder and the folders of the layers below it, so that
# including a header of a layer above, or of one it does not link, fails to compile. Every header of a layer
# is also compiled alone in that view: a header needs nothing its includes do not bring.
#
#   fopa_layer(NAME SOURCES files… SEES folders… [LINKS targets…])
set(FOPA_LAYER_VIEWS ${CMAKE_BINARY_DIR}/layers)

function(fopa_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "SOURCES;SEES;LINKS")
    set(view ${FOPA_LAYER_VIEWS}/${name})
    file(MAKE_DIRECTORY ${view})
    foreach(folder ${LAYER_SEES})
        if(NOT EXISTS ${view}/${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
        endif()
    endforeach()

    add_library(fopa_${name} STATIC ${LAYER_SOURCES})
    target_include_directories(fopa_${name} PRIVATE ${view})
    target_link_libraries(fopa_${name} PUBLIC ${LAYER_LINKS})
    set_target_properties(fopa_${name} PROPERTIES ${FOPA_MODULE_READY})

    set(checks)
    foreach(source ${LAYER_SOURCES})
        if(source MATCHES "\\.h$")
            file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${source})
            string(MAKE_C_IDENTIFIER ${header} stem)
            set(check ${CMAKE_BINARY_DIR}/layer-headers/${name}/${stem}.cpp)
            file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
            list(APPEND checks ${check})
        endif()
    endforeach()
    if(checks)
        add_library(fopa_${name}_headers OBJECT ${checks})
        target_include_directories(fopa_${name}_headers PRIVATE ${view})
        # The include directories of the libraries it links (Qt's), never a layer's: layers keep theirs
        # private.
        target_link_libraries(fopa_${name}_headers PRIVATE ${LAYER_LINKS})
        set_target_properties(fopa_${name}_headers PROPERTIES AUTOMOC OFF)
        add_dependencies(fopa_${name} fopa_${name}_headers)
    endif()
endfunction()
