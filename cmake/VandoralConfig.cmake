# find_package(Vandoral COMPONENTS DataModel Host AddIn) gives the targets Vandoral::<component>.
# Without components it gives the data model alone.

include(CMakeFindDependencyMacro)

# The libraries know JsonCpp as Vandoral::JsonCpp. Debian's jsoncpp 1.9.5 adds JsonCpp::JsonCpp each time it is found,
# whether it is there already or not, so a caller who finds jsoncpp after this package must be the first to add it.
# jsoncpp's file of targets by itself adds only the library, which a later find of jsoncpp takes as already there.
if(NOT TARGET Vandoral::JsonCpp)
    if(TARGET JsonCpp::JsonCpp)
        set(_vandoral_jsoncpp JsonCpp::JsonCpp)
    else()
        find_dependency(jsoncpp CONFIG CONFIGS jsoncpp-targets.cmake)
        # The one that JsonCpp::JsonCpp would stand for.
        if(TARGET jsoncpp_static)
            set(_vandoral_jsoncpp jsoncpp_static)
        else()
            set(_vandoral_jsoncpp jsoncpp_lib)
        endif()
    endif()
    add_library(Vandoral::JsonCpp INTERFACE IMPORTED)
    set_target_properties(Vandoral::JsonCpp PROPERTIES INTERFACE_LINK_LIBRARIES ${_vandoral_jsoncpp})
    unset(_vandoral_jsoncpp)
endif()

set(_vandoral_wanted DataModel ${Vandoral_FIND_COMPONENTS})
if("AddIn" IN_LIST _vandoral_wanted)
    list(APPEND _vandoral_wanted Host)
endif()
if("Host" IN_LIST _vandoral_wanted)
    find_dependency(Boost 1.74 CONFIG COMPONENTS filesystem)
endif()

foreach(_vandoral_component IN ITEMS DataModel Host AddIn)
    if(_vandoral_component IN_LIST _vandoral_wanted)
        include("${CMAKE_CURRENT_LIST_DIR}/Vandoral${_vandoral_component}Targets.cmake" OPTIONAL)
    endif()
endforeach()

foreach(_vandoral_component IN LISTS Vandoral_FIND_COMPONENTS)
    if(TARGET Vandoral::${_vandoral_component})
        set(Vandoral_${_vandoral_component}_FOUND TRUE)
    elseif(Vandoral_FIND_REQUIRED_${_vandoral_component})
        set(Vandoral_FOUND FALSE)
        set(Vandoral_NOT_FOUND_MESSAGE "This installation has no component ${_vandoral_component}.")
    endif()
endforeach()
unset(_vandoral_wanted)
