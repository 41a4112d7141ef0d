# Copies the folders in FROM (separated by |) into TO, leaving files whose time stamps already match.
string(REPLACE "|" ";" FROM "${FROM}")
foreach(dir ${FROM})
  file(GLOB entries "${dir}/*")
  file(COPY ${entries} DESTINATION "${TO}")
endforeach()
