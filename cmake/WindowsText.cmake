# Usage: cmake -DIN=FILE -DOUT=FILE -P cmake/WindowsText.cmake
# Writes a copy of a text file whose every line ends in CR LF: Notepad before Windows 10
# shows a bare line feed as nothing, so a Unix text reads as one long line there.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
