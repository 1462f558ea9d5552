# Writes the page with the module inside it, so that it opens from disk and
# from any host with nothing to fetch.
#   cmake -DMODULE=banksmith.mjs -DPAGE=page.html -DVERSION=1.0 -DOUTPUT=banksmith.html -P inline_module.cmake
file(READ ${MODULE} module)
file(READ ${PAGE} page)
# The module goes inside a <script> element, which its text must not end.
string(TOLOWER "${module}" lowered)
string(FIND "${lowered}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${MODULE} contains \"</script\" and cannot be put inside the page")
endif()
string(REPLACE "@BANKSMITH_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@BANKSMITH_MODULE@" "${module}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
