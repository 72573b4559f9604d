#!/bin/sh
# Doxygen input filter.
# Headers document with plain // comments: a comment line documents what follows it, a
# comment after code documents that code.
# README.md: links to its own headings (#name) become plain text, since Doxygen names
# the headings' anchors otherwise.
case "$1" in
  *.md) exec sed -e 's|\[\([^]]*\)\](#[^)]*)|\1|g' "$1" ;;
  *) exec sed -e 's|^\([[:space:]]*\)//\([^/]\)|\1///\2|' \
              -e 's|\([;{,]\)\([[:space:]]*\)//\([^/]\)|\1\2///<\3|' "$1" ;;
esac
