# Turns a page of docs/ into a man page: the page's first line (its "# name"
# title) becomes the man page's title line, links to other pages and to
# headings keep only their text, pictures (also those indented in a list) are
# left out, and go-md2man writes the roff.
# Run as: cmake -DGO_MD2MAN=... -DINPUT=docs/x.md -DOUTPUT=x.1
#   -DNAME=x -DSECTION=1 -DVERSION=1.0.0.1 -P man_page.cmake
file(READ ${INPUT} text)
string(REGEX REPLACE "^# [^\n]*\n" "" text "${text}")
# The date of the build, or SOURCE_DATE_EPOCH's for a reproducible one.
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(TOUPPER ${NAME} title)
set(text "% ${title} ${SECTION} \"${date}\" \"vlkconv ${VERSION}\" \"User Commands\"\n${text}")
string(REGEX REPLACE "\n *!\\[[^]\n]*\\]\\([^)\n]*\\)[^\n]*" "" text "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\((#[^)\n]*|[^):\n]*\\.md(#[^)\n]*)?)\\)" "\\1" text "${text}")
set(source ${OUTPUT}.md.tmp)
file(WRITE ${source} "${text}")
execute_process(COMMAND ${GO_MD2MAN} -in ${source} -out ${OUTPUT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "go-md2man failed on ${INPUT}: ${result}")
endif()
# go-md2man ends a text block that is not a row's last cell with a line break,
# which tbl takes for the start of another row: the next cell joins it again.
file(READ ${OUTPUT} roff)
string(REPLACE "\nT}\n\t" "\nT}\t" roff "${roff}")
# Japanese has no spaces to break a line at: a line may break after a full stop
# (\: is a break point of no width).
string(REPLACE "。" "。\\:" roff "${roff}")
file(WRITE ${OUTPUT} "${roff}")
file(REMOVE ${source})
