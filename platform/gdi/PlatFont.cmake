# Fonts and text of platform_gdi: FreeType renders, fontconfig reads the faces
# of the admitted files (and nothing of the system's configuration). Both are
# private to the library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(platform_gdi PRIVATE PkgConfig::FREETYPE2 PkgConfig::FONTCONFIG)

# The admitted font files, from the package file lists; rebuilt when one of the
# packages changes.
set(GH_FONT_PACKAGES fonts-liberation2 fonts-dejavu-core fonts-comic-neue)
set(GH_FONT_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/PlatFontFiles.cpp)
set(GH_FONT_PACKAGE_LISTS)
foreach(package ${GH_FONT_PACKAGES})
  if(EXISTS /var/lib/dpkg/info/${package}.list)
    list(APPEND GH_FONT_PACKAGE_LISTS /var/lib/dpkg/info/${package}.list)
  endif()
endforeach()
add_custom_command(
  OUTPUT ${GH_FONT_TABLE_CPP}
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/devtools/gen_font_table.py ${GH_FONT_TABLE_CPP} ${GH_FONT_PACKAGES}
  DEPENDS ${PROJECT_SOURCE_DIR}/devtools/gen_font_table.py ${GH_FONT_PACKAGE_LISTS}
  COMMENT "Listing the admitted font files"
  VERBATIM)
target_sources(platform_gdi PRIVATE ${GH_FONT_TABLE_CPP})
