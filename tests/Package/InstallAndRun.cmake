# Installs the build in BUILD below SCRATCH, then builds and runs the project in this folder against that installation.

function(run)
    execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}/prefix)

# Whoever needs only the data model need have neither Boost's headers nor a modelling kernel. Whether that project
# finds jsoncpp before the library or after it makes no difference.
foreach(first IN ITEMS OFF ON)
    set(build ${SCRATCH}/build-jsoncpp-first-${first})
    run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR} --no-warn-unused-cli
        -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_PREFIX_PATH=${SCRATCH}/prefix -DJSONCPP_FIRST=${first}
        -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenCASCADE=ON)
    run(${CMAKE_COMMAND} --build ${build})
    run(${CMAKE_COMMAND} -E chdir ${SCRATCH} ${build}/Consumer)
endforeach()

if(WITH_ADDIN)
    run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/AddIn -B ${SCRATCH}/addin -G ${GENERATOR}
        -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_PREFIX_PATH=${SCRATCH}/prefix)
    run(${CMAKE_COMMAND} --build ${SCRATCH}/addin)
    run(${CMAKE_COMMAND} -E chdir ${SCRATCH} ${SCRATCH}/addin/Exporter)
endif()
