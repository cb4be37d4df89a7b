# Writes the text file IN as a C++ raw string literal to OUT, for the test to include.
file(READ ${IN} text)
file(WRITE ${OUT} "R\"facts(${text})facts\"\n")
