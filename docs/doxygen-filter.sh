#!/bin/sh
# Doxygen input filter for the public headers, which document with plain // comments:
# a comment line documents what follows it, a comment after code documents that code.
exec sed -e 's|^\([[:space:]]*\)//\([^/]\)|\1///\2|' \
         -e 's|\([;{,]\)\([[:space:]]*\)//\([^/]\)|\1\2///<\3|' "$1"
