# Runs the artwork generator into a fresh folder and compares what it draws with the committed resources, byte for
# byte. The generator names a missing font in its message, which the test's skip expression matches.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed (${result})")
endif()

set(differing "")
foreach(name map.png numbers.png atlas.png banner.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${name} ${RESOURCES}/${name}
                    RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        list(APPEND differing ${name})
    endif()
endforeach()
if(differing)
    message(FATAL_ERROR "regenerated artwork differs from resources/: ${differing} "
                        "(run twndl-artwork on resources/ after a design change)")
endif()
