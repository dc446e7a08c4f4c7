# The web page inside the executable: npm builds pages/, plovet-asset-gen (tools/) turns
# the built folder into Brotli tables, and plovet_assets holds them for the shell's store.
get_filename_component(PLOVET_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# GLOBAL so that targets linking these from other directories can see them.
if(NOT TARGET PkgConfig::GLIB)
  pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)
endif()

set(PLOVET_ASSET_DIR "" CACHE PATH
    "Embed this already built page folder instead of building pages/ with npm")

# A deleted input leaves the others as old as they were, so by their times nothing changed.
# The globs below are checked again at every build and configure anew when what they find
# changes; this listing of their finds is then written again, and the rules depend on it.
function(plovet_input_listing listing)
  list(JOIN ARGN "\n" names)
  set(old "")
  if(EXISTS "${listing}")
    file(READ "${listing}" old)
  endif()
  if(NOT old STREQUAL names)
    file(WRITE "${listing}" "${names}")
  endif()
endfunction()

set(PLOVET_PAGES_SOURCE "${PLOVET_ROOT}/pages")
if(PLOVET_ASSET_DIR)
  set(PLOVET_PAGE_DIST "${PLOVET_ASSET_DIR}")
  file(GLOB_RECURSE PLOVET_PAGE_INPUTS CONFIGURE_DEPENDS "${PLOVET_ASSET_DIR}/*")
  plovet_input_listing("${CMAKE_BINARY_DIR}/page-files.txt" ${PLOVET_PAGE_INPUTS})
  list(APPEND PLOVET_PAGE_INPUTS "${CMAKE_BINARY_DIR}/page-files.txt")
elseif(EXISTS "${PLOVET_PAGES_SOURCE}/package.json")
  find_program(NPM_EXECUTABLE npm REQUIRED)
  set(PLOVET_PAGE_DIST "${CMAKE_BINARY_DIR}/pages-dist")
  set(PLOVET_PAGE_STAMP "${CMAKE_BINARY_DIR}/pages-dist.stamp")
  # A glob, not a list, so that a config file added later is picked up too.
  file(GLOB_RECURSE PLOVET_PAGE_SOURCES CONFIGURE_DEPENDS
       "${PLOVET_PAGES_SOURCE}/src/*" "${PLOVET_PAGES_SOURCE}/public/*")
  file(GLOB PLOVET_PAGE_CONFIG CONFIGURE_DEPENDS
       "${PLOVET_PAGES_SOURCE}/index.html" "${PLOVET_PAGES_SOURCE}/package.json"
       "${PLOVET_PAGES_SOURCE}/package-lock.json" "${PLOVET_PAGES_SOURCE}/vite.config.ts"
       "${PLOVET_PAGES_SOURCE}/tsconfig.json")
  set(PLOVET_PAGE_LISTING "${CMAKE_BINARY_DIR}/pages-sources.txt")
  plovet_input_listing("${PLOVET_PAGE_LISTING}" ${PLOVET_PAGE_SOURCES} ${PLOVET_PAGE_CONFIG})
  add_custom_command(
    OUTPUT "${PLOVET_PAGE_STAMP}"
    COMMAND "${NPM_EXECUTABLE}" --prefix "${PLOVET_PAGES_SOURCE}" run build --
            --outDir "${PLOVET_PAGE_DIST}" --emptyOutDir
    COMMAND "${CMAKE_COMMAND}" -E touch "${PLOVET_PAGE_STAMP}"
    DEPENDS ${PLOVET_PAGE_SOURCES} ${PLOVET_PAGE_CONFIG} "${PLOVET_PAGE_LISTING}"
    WORKING_DIRECTORY "${PLOVET_PAGES_SOURCE}"
    COMMENT "Building the web page with Vite"
    VERBATIM)
  set(PLOVET_PAGE_INPUTS "${PLOVET_PAGE_STAMP}")
else()
  message(FATAL_ERROR "pages/package.json not found: the program has no page to embed. "
          "Restore pages/, or configure with -DPLOVET_ASSET_DIR=<a built page folder>.")
endif()

# The generator leaves an unchanged file alone, and Ninja's restat then skips
# recompiling it, so a rebuild with the same page costs only the generator run.
set(PLOVET_ASSET_TABLES "${CMAKE_BINARY_DIR}/generated/asset_tables.cpp")
add_custom_command(
  OUTPUT "${PLOVET_ASSET_TABLES}"
  COMMAND plovet-asset-gen "${PLOVET_PAGE_DIST}" "${PLOVET_ASSET_TABLES}"
  DEPENDS plovet-asset-gen ${PLOVET_PAGE_INPUTS}
  COMMENT "Embedding the web page"
  VERBATIM)

add_library(plovet_assets STATIC "${PLOVET_ASSET_TABLES}")
target_include_directories(plovet_assets PUBLIC "${PLOVET_ROOT}")
target_compile_features(plovet_assets PUBLIC cxx_std_20)
target_link_libraries(plovet_assets PUBLIC plovet_shell_config)

# For the unit tests: they compare the compiled store with the folder it came from.
add_library(plovet_asset_test_support INTERFACE)
target_link_libraries(plovet_asset_test_support INTERFACE
  plovet_asset_builder plovet_assets PkgConfig::BROTLIDEC PkgConfig::GLIB)
target_compile_definitions(plovet_asset_test_support INTERFACE
  "PLOVET_PAGE_DIST=\"${PLOVET_PAGE_DIST}\""
  "PLOVET_ASSET_FIXTURES=\"${PLOVET_ROOT}/tests/fixtures/assets\"")
