# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DHEADER=HEADER -DFUNCTION=NAME -P embed_text.cmake
# Writes SOURCE, a C++ file defining `std::string_view NAME()` (declared in HEADER) that returns
# FILE's text. The text goes in as one raw string literal, so that no character of it is escaped
# or changed on the way.
file(READ "${INPUT}" text)
set(delimiter "embedded") # at most 16 characters
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds )${delimiter}\", which would end the raw string early")
endif()
file(WRITE "${OUTPUT}" "// Written at build time by embed_text.cmake from ${INPUT}.
#include \"${HEADER}\"

std::string_view ${FUNCTION}()
{
    return R\"${delimiter}(${text})${delimiter}\";
}
")
