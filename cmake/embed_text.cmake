# Writes a text file into a C++ include as one raw string literal: -DIN=file -DOUT=file.inc
file(READ "${IN}" CONTENT)
file(WRITE "${OUT}.tmp" "R\"QUILLET_EMBED(${CONTENT})QUILLET_EMBED\"\n")
file(RENAME "${OUT}.tmp" "${OUT}")
