#!/usr/bin/env bash
# Fails unless the .exe imports only DLLs that every Windows has: no C++
# runtime, no winpthread, no OpenSSL of its own to ship beside it.
set -euo pipefail
exe=$1
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "$exe: no import table found" >&2; exit 1; }
system='^(kernel32|msvcrt|advapi32|user32|gdi32|ws2_32|crypt32|bcrypt|ntdll|shell32|ole32|api-ms-win-[a-z0-9-]+)\.dll$'
if foreign=$(grep -Ev "$system" <<<"$imports"); then
  echo "$exe imports DLLs that are not part of Windows: $foreign" >&2
  exit 1
fi
echo "$exe imports only:" $imports
