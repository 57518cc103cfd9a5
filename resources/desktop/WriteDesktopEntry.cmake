# Writes the desktop entry with Exec pointing at the program in PROGRAM_DIR.
#   TEMPLATE: TavrinLumo.desktop.in   PROGRAM_DIR: where TavrinLumo is   OUTPUT: the entry to write
# Used at build time (for the check) and at install time, when the prefix is finally known.

# Exec takes a quoted argument: inside quotes ", `, $ and \ are escaped with \, and the entry's
# own string escaping then doubles every \. A literal % is written %%.
set(program "${PROGRAM_DIR}/TavrinLumo")
string(REPLACE "\\" "\\\\" program "${program}")
string(REGEX REPLACE "([\"`$])" "\\\\\\1" program "${program}")
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "%" "%%" program "${program}")
set(LUMO_DESKTOP_EXEC "\"${program}\"")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
