# What Banksmith's packages carry besides its own code, each component once:
# its name, what it is in Banksmith, its copyright holders, its licence (a
# text in licences/) and the packages that carry it: deb (banksmith-cli in
# the .deb), windows (the programs of the Windows zip), web (the WebAssembly
# of the npm package and of the page). The .deb's copyright file, the zip's
# and the npm package's NOTICES.txt and the page's "About this page" are
# written from this list.
set(BANKSMITH_COMPONENTS
  cli11 zlib libdeflate nettle expat gcc_runtime mingw_w64 winpthreads emscripten musl llvm_runtime mame_list)

set(cli11_name "CLI11")
set(cli11_what "the command-line parser of banksmith-cli, a header library compiled into it")
set(cli11_copyright "2017-2021 University of Cincinnati, developed by Henry Schreiner under NSF AWARD 1414736")
set(cli11_licence BSD-3-Clause)
set(cli11_in deb windows)

set(zlib_name "zlib")
set(zlib_what "the CRC-32 of the hashes (on Linux, only the combining of the CRCs of pieces): a shared library in the .deb (zlib1g), linked into banksmith-cli.exe")
set(zlib_copyright "1995-2022 Jean-loup Gailly and Mark Adler")
set(zlib_licence Zlib)
set(zlib_in deb windows)

set(libdeflate_name "libdeflate")
set(libdeflate_what "the CRC-32 of the hashes on Linux: a shared library (libdeflate0)")
set(libdeflate_copyright "2016-2018 Eric Biggers")
set(libdeflate_licence MIT)
set(libdeflate_in deb)

set(nettle_name "Nettle")
set(nettle_what "the SHA-1 and MD5 of the hashes on Linux: a shared library (libnettle8)")
set(nettle_copyright "2001-2020 Niels Möller, the Free Software Foundation and others")
set(nettle_licence LGPL-3.0-or-later)
set(nettle_in deb)

set(expat_name "Expat")
set(expat_what "the XML parser that reads DAT files on Linux: a shared library (libexpat1)")
set(expat_copyright "1998-2000 Thai Open Source Software Center Ltd and Clark Cooper; 2001-2022 Expat maintainers")
set(expat_licence MIT)
set(expat_in deb)

set(gcc_runtime_name "GCC's runtime libraries (libstdc++, libgcc)")
set(gcc_runtime_what "the C++ library, linked into the programs")
set(gcc_runtime_copyright "Free Software Foundation, Inc.")
set(gcc_runtime_licence GPL-3.0-with-GCC-exception)
set(gcc_runtime_in deb windows)

set(mingw_w64_name "mingw-w64 runtime")
set(mingw_w64_what "the C run-time start-up and import libraries of the Windows programs")
set(mingw_w64_copyright "2009-2016 the mingw-w64 project")
set(mingw_w64_licence ZPL-2.1)
set(mingw_w64_in windows)

set(winpthreads_name "winpthreads")
set(winpthreads_what "mingw-w64's POSIX threads library, which the Windows programs' C++ library uses")
set(winpthreads_copyright "2011-2016 mingw-w64 project")
set(winpthreads_licence MIT)
set(winpthreads_in windows)

set(emscripten_name "Emscripten's runtime")
set(emscripten_what "the JavaScript that loads and runs the WebAssembly, and its system library")
set(emscripten_copyright "2010-2014 Emscripten authors")
set(emscripten_licence MIT)
set(emscripten_in web)

set(musl_name "musl libc")
set(musl_what "the C library of the WebAssembly, as Emscripten builds it")
set(musl_copyright "2005-2020 Rich Felker, et al.")
set(musl_licence MIT)
set(musl_in web)

set(llvm_runtime_name "LLVM's libc++, libc++abi and compiler-rt")
set(llvm_runtime_what "the C++ library of the WebAssembly")
set(llvm_runtime_copyright "LLVM Project contributors")
set(llvm_runtime_licence Apache-2.0-with-LLVM-exception)
set(llvm_runtime_in web)

set(mame_list_name "MAME's software list gx4000.xml")
set(mame_list_what "the table of known cartridges (names, sizes, CRC-32 and SHA-1)")
set(mame_list_copyright "MAME's software list contributors")
set(mame_list_licence CC0-1.0)
set(mame_list_in deb windows web)
set(mame_list_files inspect/identify/known_cartridges_table.cpp)

set(banksmith_licences ${CMAKE_CURRENT_LIST_DIR}/licences)
file(GLOB licence_files ${banksmith_licences}/*.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_FILE} ${licence_files})
set(banksmith_own_terms "Banksmith's own code has no published licence: its authors keep all rights.")

# The components that `package` carries, in the list's order.
function(banksmith_components_in package out)
  set(found)
  foreach(component ${BANKSMITH_COMPONENTS})
    if(package IN_LIST ${component}_in)
      list(APPEND found ${component})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The licences of `components`, each once.
function(banksmith_licences_of components out)
  set(licences)
  foreach(component ${components})
    list(APPEND licences ${${component}_licence})
  endforeach()
  list(REMOVE_DUPLICATES licences)
  set(${out} ${licences} PARENT_SCOPE)
endfunction()

# NOTICES.txt of `package`: each component, then each licence's text.
function(banksmith_write_notices package file)
  banksmith_components_in(${package} components)
  set(text "Banksmith ${PROJECT_VERSION}: notices\n\n${banksmith_own_terms}\n\n")
  string(APPEND text "Besides Banksmith's own code, this package carries the following, each under its own licence, whose text follows the list.\n")
  foreach(component ${components})
    string(APPEND text "\n${${component}_name}: ${${component}_what}.\n"
      "  Copyright ${${component}_copyright}\n  Licence: ${${component}_licence}\n")
  endforeach()
  banksmith_licences_of("${components}" licences)
  foreach(licence ${licences})
    file(READ ${banksmith_licences}/${licence}.txt licence_text)
    string(APPEND text "\n\n---- ${licence} ----\n\n${licence_text}")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# One line naming what `package` carries and the licences, for the page.
function(banksmith_notice_line package out)
  banksmith_components_in(${package} components)
  set(names)
  foreach(component ${components})
    list(APPEND names "${${component}_name} (${${component}_licence})")
  endforeach()
  list(JOIN names ", " line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# A text as a field of Debian's copyright format continues it: each line
# indented by one space, an empty line as " .".
function(banksmith_dep5_lines text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The .deb's copyright file, in Debian's machine-readable format. Most
# components are not files of Banksmith's source: their stanzas name a folder
# of their own, and say what they are.
function(banksmith_write_debian_copyright file contact)
  banksmith_components_in(deb components)
  banksmith_dep5_lines("${banksmith_own_terms}" own_terms)
  string(CONCAT text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Banksmith\nUpstream-Contact: ${contact}\n\n"
    "Files: *\nCopyright: 2026 Banksmith developers\nLicense: Banksmith\n${own_terms}\n")
  foreach(component ${components})
    set(files "third-party/${component}/*")
    if(DEFINED ${component}_files)
      set(files "${${component}_files}")
    endif()
    string(APPEND text "\nFiles: ${files}\n"
      "Copyright: ${${component}_copyright}\nLicense: ${${component}_licence}\n"
      "Comment: ${${component}_name}: ${${component}_what}.\n")
  endforeach()
  banksmith_licences_of("${components}" licences)
  foreach(licence ${licences})
    file(READ ${banksmith_licences}/${licence}.txt licence_text)
    banksmith_dep5_lines("${licence_text}" licence_lines)
    string(APPEND text "\nLicense: ${licence}\n${licence_lines}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
