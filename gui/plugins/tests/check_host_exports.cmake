# Fails when the program's dynamic symbol table offers any of the program's own symbols to the modules:
# the program is not linked to export them (no -rdynamic). What the linker exports for the shared
# libraries the program links (standard library templates they share) is not the program's own.
execute_process(COMMAND ${NM} -D --defined-only -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*Korvel::[^\n]*" own "${symbols}")
if(own)
    message(FATAL_ERROR "${PROGRAM} exports its own symbols:\n${own}")
endif()
