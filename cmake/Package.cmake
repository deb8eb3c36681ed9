# The installed package: one component, and one file of targets, per library.

include(CMakePackageConfigHelpers)

set(VANDORAL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vandoral)

# How a library links JsonCpp. Installed, it does so under a name of the package's own, so that finding the package
# never adds the JsonCpp::JsonCpp that its caller may add afterwards by finding jsoncpp itself.
set(VANDORAL_JSONCPP $<BUILD_INTERFACE:JsonCpp::JsonCpp> $<INSTALL_INTERFACE:Vandoral::JsonCpp>)

# Makes `target` known as Vandoral::<component>, in this build and in the installed package, and installs the headers
# of its file sets.
function(vandoral_export target component)
    add_library(Vandoral::${component} ALIAS ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${component})
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
    install(TARGETS ${target} EXPORT ${component} FILE_SET HEADERS)
    install(EXPORT ${component} NAMESPACE Vandoral:: FILE Vandoral${component}Targets.cmake
            DESTINATION ${VANDORAL_PACKAGE_DIR})
endfunction()

write_basic_package_version_file(VandoralConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/VandoralConfig.cmake ${PROJECT_BINARY_DIR}/VandoralConfigVersion.cmake
        DESTINATION ${VANDORAL_PACKAGE_DIR})
