# Writes the page with its style, its script and the worker's script (the
# module's code and web/worker.js) inside it, so that it opens from disk and from
# any host with nothing to fetch; its Content-Security-Policy allows the
# style and script by their hashes, the worker from a blob: URL and the
# compiling of WebAssembly, and nothing else.
#   cmake -DMODULE=banksmith.mjs -DWORKER=worker.js -DPAGE=page.html -DSTYLE=page.css
#         -DSCRIPT=page.js -DSHARED_SCRIPT=dat_tokens.js -DVERSION=1.0 -DNOTICES=notices.txt -DOUTPUT=banksmith.html
#         -P inline_module.cmake
file(READ ${MODULE} module)
file(READ ${WORKER} worker)
file(READ ${PAGE} page)
file(READ ${STYLE} style)
file(READ ${SCRIPT} script)
file(READ ${SHARED_SCRIPT} shared_script) # what the page's script shares with the module
string(PREPEND script "${shared_script}")
file(READ ${NOTICES} notices) # what the page carries besides Banksmith, one line

# The worker is a classic script: the module without its exports, and with
# its own address where the module asks for import.meta's.
set(worker_module "${module}")
string(REPLACE "import.meta.url" "self.location.href" worker_module "${worker_module}")
string(FIND "${worker_module}" "import.meta" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "${MODULE} uses import.meta beyond its URL, which a classic worker has not")
endif()
foreach(export "export default createBanksmithCore;" "export { binToCpr, cprToBin, info, fix, chip, memoryBytes };")
  string(FIND "${worker_module}" "${export}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${MODULE} does not contain \"${export}\", which the worker's copy leaves out")
  endif()
  string(REPLACE "${export}" "" worker_module "${worker_module}")
endforeach()
string(REGEX MATCH "(^|[\n;}])export[ {]" left "${worker_module}")
if(left)
  message(FATAL_ERROR "${MODULE} exports more than the worker's copy leaves out")
endif()

# Each goes inside an element that its text must not end, and the worker's
# inside a script element whose parsing "<!--" would change.
foreach(part module worker script style)
  string(TOLOWER "${${part}}" lowered)
  foreach(closing "</script" "</style" "<!--")
    string(FIND "${lowered}" "${closing}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the ${part} contains \"${closing}\" and cannot be put inside the page")
    endif()
  endforeach()
endforeach()

# The base64 of a digest given in hex, as a CSP source expects it.
function(base64_of_hex hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    string(SUBSTRING "${group}000000" 0 6 group)
    math(EXPR value "0x${group}")
    math(EXPR kept "(${digits} * 4 + 5) / 6") # characters that carry bits
    set(index 0)
    foreach(shift 18 12 6 0)
      if(index LESS kept)
        math(EXPR sextet "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${sextet} 1 character)
        string(APPEND text "${character}")
      else()
        string(APPEND text "=")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(SHA256 script_hex "${script}")
string(SHA256 style_hex "${style}")
base64_of_hex(${script_hex} script_hash)
base64_of_hex(${style_hex} style_hash)
set(csp "default-src 'none'; script-src 'sha256-${script_hash}' 'wasm-unsafe-eval'; style-src 'sha256-${style_hash}'; worker-src blob:; base-uri 'none'; form-action 'none'")

string(REPLACE "@BANKSMITH_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@BANKSMITH_CSP@" "${csp}" page "${page}")
string(REPLACE "@BANKSMITH_NOTICES@" "${notices}" page "${page}")
string(REPLACE "@BANKSMITH_STYLE@" "${style}" page "${page}")
string(REPLACE "@BANKSMITH_WORKER@" "${worker_module}${worker}" page "${page}")
string(REPLACE "@BANKSMITH_SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
