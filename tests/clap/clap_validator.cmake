# Runs the public CLAP validator on TWNDL.clap (cmake -P, with VALIDATOR and PLUGIN set). Every test must pass or
# be skipped, but for the failures no plug-in with a momentary switch can avoid: the state tests set every
# parameter, the randomize switch too, and expect it back after a reload, while no state holds it; and setting it
# through a block randomizes the instance (on the main thread), which the same value set through flush on an
# instance without an engine does not.
cmake_policy(SET CMP0057 NEW)
if(NOT EXISTS "${VALIDATOR}")
    message("clap-validator is not beside the project: skipped")
    return()
endif()

execute_process(COMMAND "${VALIDATOR}" validate "${PLUGIN}" --json
                OUTPUT_VARIABLE json ERROR_VARIABLE log RESULT_VARIABLE status)
string(JSON plugins ERROR_VARIABLE broken GET "${json}" plugin-tests)
if(broken)
    message(FATAL_ERROR "clap-validator gave no results (${status}): ${broken}\n${log}")
endif()

set(unexpected "")
set(counted 0)
# The built-in sounds are found through the preset-discovery factory and loaded through preset-load: those tests
# must run and pass, not be skipped.
set(presettests preset-discovery-crawl preset-discovery-descriptor-consistency preset-discovery-load)
foreach(group plugin-library-tests plugin-tests)
    string(JSON owners LENGTH "${json}" ${group})
    if(owners EQUAL 0)
        continue()
    endif()
    math(EXPR lastowner "${owners} - 1")
    foreach(o RANGE ${lastowner})
        string(JSON owner MEMBER "${json}" ${group} ${o})
        string(JSON tests LENGTH "${json}" ${group} "${owner}")
        math(EXPR lasttest "${tests} - 1")
        foreach(t RANGE ${lasttest})
            math(EXPR counted "${counted} + 1")
            string(JSON name GET "${json}" ${group} "${owner}" ${t} name)
            string(JSON code GET "${json}" ${group} "${owner}" ${t} status code)
            if(name IN_LIST presettests AND code STREQUAL "success")
                list(REMOVE_ITEM presettests ${name})
            endif()
            if(code STREQUAL "success" OR code STREQUAL "skipped")
                continue()
            endif()
            string(JSON details GET "${json}" ${group} "${owner}" ${t} status details)
            if(name MATCHES "^state-" AND details MATCHES
               "The mismatching values are parameter [0-9]+ \\('Randomize'\\), expected 1(\\.0)?, actual 0(\\.0)?\\.$")
                message("${name}: only the momentary randomize switch differs")
                continue()
            endif()
            # The process path's instance got the randomize switch as an automated change and drew a new setting
            # on the main thread; the flush path's instance, never activated, has no engine to randomize. A draw
            # leaves dry/wet, hold and oversampling as they are, so those must not be among the differences.
            if(name STREQUAL "state-reproducibility-flush" AND details MATCHES "through the process funciton"
               AND NOT details MATCHES "'(Dry/Wet|Hold|Over-Sampling|Randomize)'")
                message("${name}: the automated randomize switch drew a new setting")
                continue()
            endif()
            string(APPEND unexpected "\n${name} (${code}): ${details}")
        endforeach()
    endforeach()
endforeach()

if(counted EQUAL 0)
    message(FATAL_ERROR "clap-validator ran no tests\n${log}")
endif()
foreach(name IN LISTS presettests)
    string(APPEND unexpected "\n${name} did not pass")
endforeach()
if(unexpected)
    message(FATAL_ERROR "clap-validator:${unexpected}")
endif()
message("clap-validator: ${counted} tests, no unexpected failure")
