# find_package(Vandoral COMPONENTS DataModel Host AddIn) gives the targets Vandoral::<component>.
# Without components it gives the data model alone.

include(CMakeFindDependencyMacro)
if(NOT TARGET JsonCpp::JsonCpp)
    find_dependency(jsoncpp CONFIG)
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
