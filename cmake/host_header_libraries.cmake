# The study's header-only libraries for a cross build: CLI11, Boost.Math, fmt and nlohmann-json.
# Debian installs them in the build machine's /usr/include, beside glibc's headers, which must not
# reach a mingw-w64 build. So the cross build does not look for them with find_package (their
# packages would add /usr/include itself): a folder of symbolic links to the libraries' own folders
# is made in the build folder at configure time, and it is the one include folder that they add.
# The targets take the names that find_package gives them in a native build.
set(LOTTERY_HOST_INCLUDE_DIR /usr/include CACHE PATH
    "Folder holding the header-only libraries' folders (CLI, boost, fmt, nlohmann) for a cross build")

set(hostHeaders ${PROJECT_BINARY_DIR}/host-headers)
file(REMOVE_RECURSE ${hostHeaders})
file(MAKE_DIRECTORY ${hostHeaders})
foreach(folder_package IN ITEMS CLI:libcli11-dev boost:libboost-math-dev fmt:libfmt-dev
                               nlohmann:nlohmann-json3-dev)
  string(REPLACE ":" ";" folder_package ${folder_package})
  list(GET folder_package 0 folder)
  list(GET folder_package 1 package)
  if(NOT IS_DIRECTORY ${LOTTERY_HOST_INCLUDE_DIR}/${folder})
    message(FATAL_ERROR "${LOTTERY_HOST_INCLUDE_DIR}/${folder} is missing: install ${package} "
                        "(scripts/setup.sh does)")
  endif()
  file(CREATE_LINK ${LOTTERY_HOST_INCLUDE_DIR}/${folder} ${hostHeaders}/${folder} SYMBOLIC)
endforeach()

# Imported targets' include folders are system folders: the libraries' own warnings stay quiet.
add_library(CLI11::CLI11 INTERFACE IMPORTED)
add_library(Boost::headers INTERFACE IMPORTED)
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
foreach(target IN ITEMS CLI11::CLI11 Boost::headers fmt::fmt-header-only
                        nlohmann_json::nlohmann_json)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${hostHeaders})
endforeach()
set_target_properties(fmt::fmt-header-only PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
