# Writes a C++ source holding a text file's bytes as a zero-terminated array
# and its length. cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<array> -DLENGTH=<count>
# -DHEADER=<include> -P EmbedText.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" cHex)
math(EXPR cBytes "${cHex} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "const char ${SYMBOL}[] = {\n    ${bytes}'\\0'};\n"
  "const int ${LENGTH} = ${cBytes};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
