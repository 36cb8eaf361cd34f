# Run with cmake -P before each build of the Big5 table: writes into STAMP a line for each file
# of FILES (separated by "|"), its SHA-256 or "missing", and leaves STAMP as it is when it
# holds that already. The table depends on STAMP, so it is made again exactly when a file it
# is made from changed, whatever that file's time stamp (a package upgrade may give a new
# converter an older one than the table's).
string(REPLACE "|" ";" files "${FILES}")
set(stamp "")
foreach(file IN LISTS files)
  if(EXISTS "${file}")
    file(SHA256 "${file}" hash)
  else()
    set(hash "missing")
  endif()
  string(APPEND stamp "${hash} ${file}\n")
endforeach()
set(old "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
endif()
if(NOT old STREQUAL stamp)
  file(WRITE "${STAMP}" "${stamp}")
endif()
