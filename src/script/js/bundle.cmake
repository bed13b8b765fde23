# Concatenates script files into one library text: cmake -DOUT=file -DFILES="a|b|c" -P bundle.cmake
string(REPLACE "|" ";" file_list "${FILES}")
file(WRITE ${OUT} "")
foreach(f ${file_list})
  file(READ ${f} content)
  file(APPEND ${OUT} "${content}\n;\n")
endforeach()
